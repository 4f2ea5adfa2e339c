# Measured against direct curve evaluation in the same file.
target_link_libraries(edgepolygon_bench PRIVATE tvgeom tvtavrelgeom)
