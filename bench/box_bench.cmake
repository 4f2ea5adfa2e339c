# Measured against plain loops in the same file.
target_link_libraries(box_bench PRIVATE tvgeom)
