# The assembly of a union's rendering meshes from its inputs' caches against rendering the union
# afresh with the kernel; the fixtures come from the tests.
target_link_libraries(entitymaps2_bench PRIVATE tvtavrelgeom tvgeom tvdatacarrier)
target_include_directories(entitymaps2_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
