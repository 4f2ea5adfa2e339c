# The narrow point-pair search on the serpentine channel face against the index-free search
# of the tests, and its growth from 10^3 to 10^5 boundary points; the planar-face fixtures
# come from the tests.
target_link_libraries(narrowdetect_bench PRIVATE tvtavrelgeom tvgeom tvdatacarrier)
target_include_directories(narrowdetect_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/detail ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
