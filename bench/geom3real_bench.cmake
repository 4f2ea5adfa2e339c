# Face normals, curvatures and chain projections of the real 3-D geometry against Open
# CASCADE's local properties and point projection on the same surfaces; shape recognition and
# face checksums per face.
target_link_libraries(geom3real_bench PRIVATE tvgeom tvtavrelgeom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(geom3real_bench TKernel TKMath TKG3d TKGeomBase TKGeomAlgo)
