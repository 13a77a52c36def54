# The scene start-up and the audio tests' support; this program also runs
# under ThreadSanitizer (scripts/run-tsan-tests.sh).
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Audio/AudioTestSupport.cpp)
