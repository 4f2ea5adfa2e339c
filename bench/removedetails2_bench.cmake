# One driver call of detail removal over the level -1 steps of the first iteration on the
# 32 x 32 x 32 grid, against the floor of reading every vertex's edges and every edge's length;
# beside it Open CASCADE's small-edge check over the wires of the grid's shape. The grid fixture
# comes from the tests.
target_link_libraries(removedetails2_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(removedetails2_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(removedetails2_bench TKernel TKMath TKG2d TKG3d TKGeomBase TKBRep TKTopAlgo TKShHealing)
