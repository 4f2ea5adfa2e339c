# Measured against the kernel's own table check and against Open CASCADE's operations on the
# shapes of the same tables (the bench reads the kernel's private bridge header for them); the
# fixtures are the tests' cube grid.
target_link_libraries(modelling_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(modelling_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
  ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(modelling_bench TKernel TKMath TKG3d TKGeomBase TKBRep TKTopAlgo TKPrim)
