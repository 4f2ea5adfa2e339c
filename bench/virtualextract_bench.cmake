# Extraction of domains from a virtual cube grid, grouping with imprint and solidification of
# virtual geometries, each against the same operation on the real geometries; the fixtures come
# from the tests.
target_link_libraries(virtualextract_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(virtualextract_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/real ${PROJECT_SOURCE_DIR}/tests/tvgeom/virtual
                           ${PROJECT_SOURCE_DIR}/tests/tvtavrelgeom ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
