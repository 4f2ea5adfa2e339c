# The mesh import's partition and duplicate pass; the peer of the duplicate pass is std::sort.
target_link_libraries(geommeshimport_bench PRIVATE tvgeom)
