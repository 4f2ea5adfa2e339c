# Measured against std::to_chars / std::from_chars over the same tokens and against copying
# the same pairs out of a vector.
target_link_libraries(virtualentity_bench PRIVATE tvgeom)
