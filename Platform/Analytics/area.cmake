# The local store is a sqlite3 database, upload bodies are gzip streams made
# with zlib, and uploads go out over libcurl.
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC SQLite::SQLite3 ZLIB::ZLIB CURL::libcurl)
