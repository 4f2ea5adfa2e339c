# The assemblies against plain fills, concatenation and the parts alone (no outside peer).
target_link_libraries(geomassembly_bench PRIVATE tvtavrelgeom tvgeom)
