# Detail removal end to end and its face and domain steps on the grid of 32^3 cubes; the grid
# fixture comes from the tests.
target_link_libraries(removedetails_e2e_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(removedetails_e2e_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom)
# The whole removal on the boss plate against Open CASCADE's defeaturing
# (removedetails_e2e_bossplate.cpp): the models and the harness come from the tests.
target_sources(removedetails_e2e_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/removedetails_e2e_bossplate.cpp)
target_include_directories(removedetails_e2e_bench PRIVATE ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(removedetails_e2e_bench TKernel TKMath TKG2d TKG3d TKGeomBase TKBRep TKTopAlgo TKPrim TKBO
                   TKFillet TKMesh TKShHealing)
# Gmsh's healing of the same plate, reported beside the two.
find_library(TV_GMSH_LIBRARY gmsh REQUIRED)
find_path(TV_GMSH_INCLUDE_DIR gmsh.h REQUIRED)
target_include_directories(removedetails_e2e_bench SYSTEM PRIVATE ${TV_GMSH_INCLUDE_DIR})
target_link_libraries(removedetails_e2e_bench PRIVATE ${TV_GMSH_LIBRARY})
