# The recording device, the hand-made fonts of the text tests and the GUI
# shaders of the default content as the GUI drawing tests read them.
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/RecordingGfxDevice.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Support/GUIDrawRecording.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Filters/Misc/FontTestSupport.cpp)
target_compile_definitions(${BENCH_TARGET} PRIVATE ZORVA_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/Tests/Fixtures")
