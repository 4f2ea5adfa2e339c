# The entity maps of the geometry manager against composing the same associations directly and
# against Eigen's SparseMatrix products of the same stacked maps (header-only).
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(entitymaps_bench PRIVATE tvgeom Eigen3::Eigen)
