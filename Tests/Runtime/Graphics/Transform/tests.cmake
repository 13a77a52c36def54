# The scene start-up shared with the other scene test programs; Eigen serves
# as an independent oracle for the world matrices.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp)
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(${TEST_TARGET} PRIVATE Eigen3::Eigen)
