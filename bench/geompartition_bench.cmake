# Measured against Open CASCADE's splitter on the same shapes.
target_link_libraries(geompartition_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(geompartition_bench PRIVATE ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(geompartition_bench TKernel TKMath TKG3d TKGeomBase TKGeomAlgo TKBRep TKTopAlgo TKPrim TKBO)
