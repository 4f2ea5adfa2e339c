# One narrow-region detector on the serpentine channel face against Open CASCADE's
# BRepExtrema_DistShapeShape over its non-adjacent boundary edge pairs (with the strip check
# ShapeAnalysis_CheckSmallFace::CheckStripFace beside it), and detectors over 64 faces from a
# team of 4 against one thread; the planar-face and render fixtures come from the tests.
target_link_libraries(narrowdetect2_bench PRIVATE tvtavrelgeom tvgeom tvutil)
target_include_directories(narrowdetect2_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/detail ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
find_package(OpenMP REQUIRED)
target_link_libraries(narrowdetect2_bench PRIVATE OpenMP::OpenMP_CXX)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(narrowdetect2_bench TKernel TKMath TKG3d TKGeomBase TKBRep TKTopAlgo TKPrim TKFillet TKShHealing)
