# Composite faces and edges of virtual geometries against the real geometry's own calls and
# Open CASCADE; the fixtures come from the tests.
target_link_libraries(virtualface_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(virtualface_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/virtual ${PROJECT_SOURCE_DIR}/tests/tvtavrelgeom)
# Open CASCADE's point projector (graph projection) and ShapeUpgrade_UnifySameDomain (composite
# edges) are the tools a user would pick.
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(virtualface_bench TKernel TKMath TKG3d TKGeomBase TKGeomAlgo TKBRep TKTopAlgo TKShHealing)
