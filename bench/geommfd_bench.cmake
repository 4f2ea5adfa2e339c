# Measured against plain loops in the same file.
target_link_libraries(geommfd_bench PRIVATE tvgeom)
