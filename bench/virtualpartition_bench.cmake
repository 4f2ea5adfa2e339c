# Edge partitioning of a virtual geometry against the part's own; the cube grid comes from the
# tests.
target_link_libraries(virtualpartition_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(virtualpartition_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom)
