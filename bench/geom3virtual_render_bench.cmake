# The render data of the composited grid box made from its real render data, against Open
# CASCADE's BRepMesh_IncrementalMesh of the same solid at the same deflection, and a deep clone of
# the real render data as the floor; the fixtures come from the tests.
target_link_libraries(geom3virtual_render_bench PRIVATE tvgeom tvtavrelgeom tvdatacarrier)
target_include_directories(geom3virtual_render_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/virtual ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(geom3virtual_render_bench TKernel TKMath TKG3d TKGeomBase TKBRep TKTopAlgo TKMesh)
