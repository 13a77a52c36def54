# URL connections run over libcurl; its headers stay in this area's sources.
find_package(CURL REQUIRED)
target_link_libraries(${AREA_TARGET} PRIVATE CURL::libcurl)
