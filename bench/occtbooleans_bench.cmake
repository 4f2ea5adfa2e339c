# The peer is Open CASCADE's BRepAlgoAPI_BuilderAlgo on the same boxes, serial, with the same
# fuzzy value, and ShapeUpgrade_UnifySameDomain on the shape of the same table; the bench reads the
# kernel's private bridge header.
target_link_libraries(occtbooleans_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(occtbooleans_bench PRIVATE ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(occtbooleans_bench TKernel TKMath TKG3d TKGeomBase TKBRep TKTopAlgo TKPrim TKBO TKShHealing)
