# The remove-details process on the grid of 32^3 cubes: its construction against one pass copying
# the adjacency rows it reads, and its renumbering against copying the association's pair lists;
# the grid fixture comes from the tests.
target_link_libraries(removedetails_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(removedetails_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom)
# The driver row: Open CASCADE's small-edge check over the wires of the grid's shape beside it.
target_include_directories(removedetails_bench PRIVATE ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(removedetails_bench TKernel TKMath TKG2d TKG3d TKGeomBase TKBRep TKTopAlgo TKShHealing)
