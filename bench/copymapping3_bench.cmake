# The peers are Eigen's umeyama similarity fit and nanoflann's k-d tree (both header-only); the
# prisms are the ones the tests build.
target_link_libraries(copymapping3_bench PRIVATE tvtavrelgeom tvgeom)
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
target_link_libraries(copymapping3_bench PRIVATE Eigen3::Eigen)
find_path(TV_NANOFLANN_INCLUDE_DIR nanoflann.hpp REQUIRED)
target_include_directories(copymapping3_bench SYSTEM PRIVATE ${TV_NANOFLANN_INCLUDE_DIR})
target_include_directories(copymapping3_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom)
