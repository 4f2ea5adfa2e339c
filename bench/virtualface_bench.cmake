# Composite faces and edges of virtual geometries against the real geometry's own calls and
# Open CASCADE; the fixtures come from the tests.
target_link_libraries(virtualface_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(virtualface_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/virtual ${PROJECT_SOURCE_DIR}/tests/tvtavrelgeom)
# The composite-edge rows measure Open CASCADE's ShapeUpgrade_UnifySameDomain on the same face.
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(virtualface_bench TKernel TKMath TKG3d TKGeomBase TKBRep TKTopAlgo TKShHealing)
