# Extraction from the 3-D table part against Boost.Graph's connected components (header-only)
# and std::sort on the same cube grid; the grid fixture comes from the tests.
target_link_libraries(geom3partextract_bench PRIVATE tvtavrelgeom tvgeom Boost::boost)
target_include_directories(geom3partextract_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom)
