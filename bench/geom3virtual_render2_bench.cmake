# The render update's sorted pair set against std::unordered_set (no peer library to link).
target_link_libraries(geom3virtual_render2_bench PRIVATE tvgeom)
