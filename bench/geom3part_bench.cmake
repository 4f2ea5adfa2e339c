# The 3-D table part against Open CASCADE's topology maps and binary shape files on the same
# topology, and its parallel face angles and angle memo against a serial loop and a bare hash map.
target_link_libraries(geom3part_bench PRIVATE tvtavrelgeom tvgeom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(geom3part_bench TKernel TKMath TKG3d TKBRep)
