# Measured against a loop of std::make_shared of as many entities; init over a table part.
target_link_libraries(virtualtopo_bench PRIVATE tvgeom tvtavrelgeom)
target_include_directories(virtualtopo_bench PRIVATE ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
