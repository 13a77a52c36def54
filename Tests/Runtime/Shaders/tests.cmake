# The shader-asset tests share the run-time shader tests' device set-up.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/External/vorlex/Library/RunTimeShaderTable.cpp)
# Serialized bytes of objects, with the class registry started once.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Misc/SettingsTestSupport.cpp)
