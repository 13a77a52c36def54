# The scene start-up shared with the other scene test programs: the playback
# tests put Animation components on game objects.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp)
# The cases that change what a step or a sampling walks, once more under
# valgrind: any read of a freed component or state fails the run. The
# sanitized build catches the same reads itself.
if(NOT CMAKE_CXX_FLAGS MATCHES "sanitize=address")
  find_program(ZORVA_VALGRIND valgrind REQUIRED)
  add_test(NAME AnimationTest.ChangedDuringTheStepUnderValgrind
    COMMAND ${ZORVA_VALGRIND} --error-exitcode=9 --undef-value-errors=no --quiet
            $<TARGET_FILE:${TEST_TARGET}> --gtest_filter=AnimationTest.*:BindingTest.*
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(AnimationTest.ChangedDuringTheStepUnderValgrind PROPERTIES TIMEOUT 300)
endif()
