# The rendering-mesh cache of the kernel's parts against Open CASCADE's BRepMesh_IncrementalMesh
# of the same primitives at the same deflection, and the transfer into render data against a
# deep clone of that render data.
target_link_libraries(renderingmesh3d_bench PRIVATE tvgeom tvtavrelgeom tvdatacarrier)
target_include_directories(renderingmesh3d_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(renderingmesh3d_bench TKernel TKMath TKG3d TKGeomBase TKBRep TKTopAlgo TKPrim TKMesh)
