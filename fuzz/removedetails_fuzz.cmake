target_link_libraries(${name} PRIVATE tvtavrelgeom tvgeom)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom)
