# The peer is Eigen's spline module (header-only).
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(commongeomutil_bench PRIVATE Eigen3::Eigen)
