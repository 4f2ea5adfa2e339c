# Edge-loop evaluation on a face of 1,000 lines and arcs against EdgePolygon::edgeChainEval on
# the items' own polygons, and beside it Open CASCADE's BRepAdaptor_CompCurve over the same
# wire; the planar-face fixtures come from the tests.
target_link_libraries(edgeloop_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(edgeloop_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/detail ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(edgeloop_bench TKernel TKMath TKG3d TKGeomBase TKBRep TKTopAlgo)
