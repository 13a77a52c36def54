# Scripts' terrains: the script host on the recording device with the
# run-time shaders (the terrain shaders read from the content and the
# fixtures), the physics kit, and the raw text assets the data builder
# writes from the files beside their description.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
target_sources(${TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/External/vorlex/Library/RunTimeShaderTable.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Shaders/ShaderAssetTestSupport.cpp)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
target_include_directories(${TEST_TARGET} PRIVATE ${ZORVA_BINDINGS_DIR})
if(TARGET zorva-databuilder)
  set(raw_text_fixture ${CMAKE_SOURCE_DIR}/Tests/Fixtures/TextAssets/RawText.bundle.txt)
  file(GLOB raw_text_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tests/Fixtures/TextAssets/Text/*)
  set(raw_text_bundle ${CMAKE_BINARY_DIR}/Tests/RawTextBundle)
  add_custom_command(OUTPUT ${raw_text_bundle}/Data/rawtext.assets
    COMMAND zorva-databuilder --out ${raw_text_bundle} ${raw_text_fixture}
    DEPENDS zorva-databuilder ${raw_text_fixture} ${raw_text_sources}
    COMMENT "Building the raw text assets' bundle"
    VERBATIM)
  add_custom_target(zorva_raw_text_bundle DEPENDS ${raw_text_bundle}/Data/rawtext.assets)
  add_dependencies(${TEST_TARGET} zorva_raw_text_bundle)
  target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_RAW_TEXT_BUNDLE_DIR="${raw_text_bundle}")
endif()
