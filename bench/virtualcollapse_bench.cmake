# Collapsing edges, partitioning and deleting on virtual geometries; the fixtures come from the
# tests.
target_link_libraries(virtualcollapse_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(virtualcollapse_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/virtual ${PROJECT_SOURCE_DIR}/tests/tvtavrelgeom
                           ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom)
# The chamfer collapse is measured against Open CASCADE's defeaturing; the boss and slot plates
# are the tests' models, built with Open CASCADE.
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(virtualcollapse_bench TKernel TKMath TKG2d TKG3d TKGeomBase TKGeomAlgo TKBRep TKTopAlgo TKPrim
                   TKBO TKFillet)
