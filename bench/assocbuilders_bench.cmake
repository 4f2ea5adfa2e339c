# The association builders of the geometry manager against their own ingredients run alone, and
# the array and cross-section builders against the primitives and the refinement they end in, on
# the stand-in kernel's parts.
target_link_libraries(assocbuilders_bench PRIVATE tvtavrelgeom tvgeom tvutil)
target_include_directories(assocbuilders_bench PRIVATE ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
