# Script tests: the scene start-up, the runtime on a temporary bundle, and
# the C# test scripts of Tests/Managed built against the engine assembly.
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
if(NOT TARGET zorva_managed_test_scripts)
  file(GLOB test_script_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tests/Managed/*.cs)
  zorva_add_managed_assembly(zorva_managed_test_scripts ${ZORVA_MANAGED_TEST_OUTPUT_DIR}/TestScripts.dll
    SOURCES ${test_script_sources}
    REFERENCES ${ZORVA_ENGINE_ASSEMBLY})
  add_dependencies(zorva_managed_test_scripts zorva_managed_engine)
endif()
if(NOT "${TEST_TARGET}" STREQUAL "test_Runtime_Mono")
  target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/MonoTestEnvironment.cpp)
endif()
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp)
add_dependencies(${TEST_TARGET} zorva_managed_test_scripts zorva_managed_limits)
target_compile_definitions(${TEST_TARGET} PRIVATE
  ZORVA_MANAGED_BUILD_DIR="${ZORVA_MANAGED_OUTPUT_DIR}"
  ZORVA_MANAGED_TEST_BUILD_DIR="${ZORVA_MANAGED_TEST_OUTPUT_DIR}"
  ZORVA_MANAGED_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}/Tests/Managed")
# Scripts that destroy objects while the engine is inside a call on them,
# once more under valgrind: any read of a destroyed object fails the run.
# The collector scans memory it never wrote, so only undefined values go unreported.
# Valgrind cannot run a program built with AddressSanitizer; the sanitized
# build catches the same reads itself.
if("${TEST_TARGET}" STREQUAL "test_Runtime_Mono" AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize=address")
  find_program(ZORVA_VALGRIND valgrind REQUIRED)
  add_test(NAME DestroyedByScriptTest.UnderValgrind
    COMMAND ${ZORVA_VALGRIND} --error-exitcode=9 --undef-value-errors=no --quiet
            $<TARGET_FILE:${TEST_TARGET}> --gtest_filter=DestroyedByScriptTest.*
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(DestroyedByScriptTest.UnderValgrind PROPERTIES TIMEOUT 300)
  # Animation event handlers that destroy or strip their component mid-step.
  # The case that runs full collections is left out: the collector reads the
  # other threads' stacks, which valgrind reports now and then.
  add_test(NAME AnimationEventTest.UnderValgrind
    COMMAND ${ZORVA_VALGRIND} --error-exitcode=9 --undef-value-errors=no --quiet
            $<TARGET_FILE:${TEST_TARGET}>
            --gtest_filter=AnimationEventTest.*-AnimationEventTest.ACSharpFloatFieldFollowsItsCurveAcrossCollections
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(AnimationEventTest.UnderValgrind PROPERTIES TIMEOUT 300)
endif()
# The resource bundle of the scripts' Resources tests, written by the data builder.
if("${TEST_TARGET}" STREQUAL "test_Runtime_Mono" AND TARGET zorva-databuilder)
  set(resource_fixture ${CMAKE_SOURCE_DIR}/Tests/Fixtures/Resources/ResourceTest.bundle.txt)
  set(resource_bundle ${CMAKE_BINARY_DIR}/Tests/ResourceBundle)
  add_custom_command(OUTPUT ${resource_bundle}/Data/resourcetest.assets
    COMMAND zorva-databuilder --out ${resource_bundle} ${resource_fixture}
    DEPENDS zorva-databuilder ${resource_fixture}
    COMMENT "Building the scripts' resource test bundle"
    VERBATIM)
  add_custom_target(zorva_resource_test_bundle DEPENDS ${resource_bundle}/Data/resourcetest.assets)
  add_dependencies(${TEST_TARGET} zorva_resource_test_bundle)
  target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_RESOURCE_TEST_BUNDLE_DIR="${resource_bundle}")
endif()
# The packed bundles of the scripts' asset-bundle tests, one "ZorvaWeb" file
# per description of Tests/Fixtures/AssetBundles, and damaged packings.
if("${TEST_TARGET}" STREQUAL "test_Runtime_Mono" AND TARGET zorva-databuilder)
  file(GLOB bundle_fixtures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tests/Fixtures/AssetBundles/*.bundle.txt)
  set(bundle_dir ${CMAKE_BINARY_DIR}/Tests/AssetBundles)
  set(bundle_outputs "")
  foreach(fixture ${bundle_fixtures})
    get_filename_component(name ${fixture} NAME)
    string(REGEX REPLACE "[.]bundle[.]txt$" "" stem ${name})
    add_custom_command(OUTPUT ${bundle_dir}/${stem}.zorvaweb
      COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle_dir}
      COMMAND zorva-databuilder --web ${bundle_dir}/${stem}.zorvaweb ${fixture}
      DEPENDS zorva-databuilder ${fixture}
      COMMENT "Packing the asset-bundle fixture ${stem}"
      VERBATIM)
    list(APPEND bundle_outputs ${bundle_dir}/${stem}.zorvaweb)
  endforeach()
  # Damaged packings of Props: "name|damage switch".
  set(damaged_props
    "Props-BadProperties|bad-properties"
    "Props-ShortBody|body-length=60"
    "Props-CorruptBody|corrupt-body=30"
    "Props-Oversized|announced-size=4096"
    "Props-Undersized|announced-size=-64"
    "Props-Trailing|trailing-bytes=24"
    "Props-NoLevels|levels-needed=0"
    "Props-OtherFormat|format-version=7")
  foreach(variant ${damaged_props})
    string(REPLACE "|" ";" parts "${variant}")
    list(GET parts 0 stem)
    list(GET parts 1 damage)
    add_custom_command(OUTPUT ${bundle_dir}/${stem}.zorvaweb
      COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle_dir}
      COMMAND zorva-databuilder --web ${bundle_dir}/${stem}.zorvaweb --damage ${damage}
              ${CMAKE_SOURCE_DIR}/Tests/Fixtures/AssetBundles/Props.bundle.txt
      DEPENDS zorva-databuilder ${CMAKE_SOURCE_DIR}/Tests/Fixtures/AssetBundles/Props.bundle.txt
      COMMENT "Packing the damaged asset-bundle fixture ${stem}"
      VERBATIM)
    list(APPEND bundle_outputs ${bundle_dir}/${stem}.zorvaweb)
  endforeach()
  add_custom_target(zorva_asset_bundle_fixtures DEPENDS ${bundle_outputs})
  add_dependencies(${TEST_TARGET} zorva_asset_bundle_fixtures)
  target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_ASSET_BUNDLE_FIXTURES_DIR="${bundle_dir}")
endif()
