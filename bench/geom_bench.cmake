# The table geometries of the tests, on the native kernel's curves; the peer loop is a bare
# OpenMP pragma in this file.
target_link_libraries(geom_bench PRIVATE tvgeom tvtavrelgeom OpenMP::OpenMP_CXX)
target_include_directories(geom_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom ${PROJECT_SOURCE_DIR}/tests/tvutil)
