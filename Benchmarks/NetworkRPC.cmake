# A fake peer under the server: the calls go nowhere, only their packing is timed.
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Network/FakePeer.cpp)
