# Edge evaluation of the virtual 2-D geometry on composites against EdgePolygon::edgeChainEval
# on the same polygons, and beside it Open CASCADE's BRepAdaptor_CompCurve over the same wire;
# the table fixtures come from the tests.
target_link_libraries(geom2virtual_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(geom2virtual_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(geom2virtual_bench TKernel TKMath TKG3d TKGeomBase TKBRep TKTopAlgo)
