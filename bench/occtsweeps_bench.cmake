# The rows are the files of bench/occtsweeps; they read the kernel's private bridge headers and the
# table fixtures of the tests, and run Open CASCADE directly as the peer.
file(GLOB occtsweeps_rows CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/occtsweeps/*.cpp)
target_sources(occtsweeps_bench PRIVATE ${occtsweeps_rows})
target_link_libraries(occtsweeps_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(occtsweeps_bench PRIVATE ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom
  ${PROJECT_SOURCE_DIR}/tests/tvgeom ${PROJECT_SOURCE_DIR}/tests/tvtavrelgeom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(occtsweeps_bench TKFillet TKOffset TKBO TKBool TKShHealing TKPrim TKTopAlgo TKBRep TKGeomAlgo
  TKGeomBase TKG3d TKG2d TKMath TKernel)
