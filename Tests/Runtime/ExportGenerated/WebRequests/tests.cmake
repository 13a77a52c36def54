# Scripts' web requests: the script host, the device's download against the
# loopback server, the download cache in a device home of the test's own,
# and the picture fixtures the server hands out.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Misc/CachingManager/CacheTestSupport.cpp)
add_dependencies(${TEST_TARGET} zorva_test_image_fixtures)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_IMAGE_FIXTURES_DIR="${ZORVA_IMAGE_FIXTURES_DIR}")
# A packed bundle of the scripts' asset-bundle fixtures (made for the script
# host's own program), served as a download.
add_dependencies(${TEST_TARGET} zorva_asset_bundle_fixtures)
target_compile_definitions(${TEST_TARGET} PRIVATE
  ZORVA_WEB_BUNDLE_FIXTURE="${CMAKE_BINARY_DIR}/Tests/AssetBundles/Twin.zorvaweb")
