# The array and cross-section builders of the geometry manager against the primitives and the
# refinement they end in, on the stand-in kernel's parts.
target_link_libraries(assocbuilders2_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(assocbuilders2_bench PRIVATE ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
