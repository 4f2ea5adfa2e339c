# Face-collapse planning over a plate of slivers against Open CASCADE's small-face checks, the
# closing-edge search against Boost.Graph's components and a scan, and chain matching against a
# sort and merge of the positions; the planar-sheet fixtures come from the tests.
target_link_libraries(virtcollapsefactopo_bench PRIVATE tvtavrelgeom tvgeom tvdatacarrier)
target_include_directories(virtcollapsefactopo_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/detail ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(virtcollapsefactopo_bench TKernel TKMath TKG3d TKGeomBase TKBRep TKTopAlgo TKShHealing)
