# virtualize compositing the grid box into the block against Open CASCADE's unification of the
# same solid, and the composited block's native-file record and face topology records against
# its real part's own; the fixtures come from the tests.
target_link_libraries(virtualize_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(virtualize_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/virtual ${PROJECT_SOURCE_DIR}/tests/tvtavrelgeom
                           ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
# ShapeUpgrade_UnifySameDomain is the tool a user would pick to merge coplanar faces.
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(virtualize_bench TKernel TKMath TKG3d TKGeomBase TKGeomAlgo TKBRep TKTopAlgo TKShHealing)
