# The table geometries of the tests; the peers are xxHash (libxxhash-dev) and Eigen's
# SparseMatrix (header-only).
find_package(Eigen3 REQUIRED NO_MODULE)
find_path(XXHASH_INCLUDE_DIR xxhash.h REQUIRED)
find_library(XXHASH_LIBRARY xxhash REQUIRED)
target_link_libraries(geomchecksum_bench PRIVATE tvgeom tvtavrelgeom Eigen3::Eigen ${XXHASH_LIBRARY})
target_include_directories(geomchecksum_bench PRIVATE ${XXHASH_INCLUDE_DIR} ${PROJECT_SOURCE_DIR}/tests/tvgeom
                                                      ${PROJECT_SOURCE_DIR}/tests/tvutil)
