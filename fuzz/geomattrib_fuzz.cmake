target_link_libraries(geomattrib_fuzz PRIVATE tvgeom)
target_include_directories(geomattrib_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom/assoc)
