# The models are made with Open CASCADE by the test fixtures (which report through GoogleTest)
# and turned into parts by the kernel's private bridge.
target_link_libraries(${name} PRIVATE tvtavrelgeom tvgeom)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(${name} TKernel TKMath TKG2d TKG3d TKGeomBase TKGeomAlgo TKBRep TKTopAlgo TKShHealing TKPrim TKBO)
find_package(GTest REQUIRED)
target_link_libraries(${name} PRIVATE GTest::gtest)
