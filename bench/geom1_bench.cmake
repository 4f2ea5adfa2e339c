# Measured against std::sort/std::unique, fwrite/fread and Boost.Graph (header-only).
target_link_libraries(geom1_bench PRIVATE tvgeom)
