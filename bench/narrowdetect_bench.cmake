# The narrow point-pair search on the serpentine channel face against the index-free search
# of the tests, and its growth from 10^3 to 10^5 boundary points; the planar-face fixtures
# come from the tests.
target_link_libraries(narrowdetect_bench PRIVATE tvtavrelgeom tvgeom tvdatacarrier)
target_include_directories(narrowdetect_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/detail ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
# The detector rows: Open CASCADE's distance and strip checks, and teams through OpenMP.
target_link_libraries(narrowdetect_bench PRIVATE tvutil)
find_package(OpenMP REQUIRED)
target_link_libraries(narrowdetect_bench PRIVATE OpenMP::OpenMP_CXX)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(narrowdetect_bench TKernel TKMath TKG3d TKGeomBase TKBRep TKTopAlgo TKPrim TKFillet TKShHealing)
