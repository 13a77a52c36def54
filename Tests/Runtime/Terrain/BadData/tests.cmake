# The scene start-up shared with the other scene test programs.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp)
# Damaged records are made by changing written fields along the type tree,
# with the data builder's field values.
target_link_libraries(${TEST_TARGET} PRIVATE zorva_databuilder)
