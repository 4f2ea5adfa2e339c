# The native-file record of a composited virtual geometry against its real part's own record;
# the grid block comes from the tests.
target_link_libraries(virtualrecord_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(virtualrecord_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/virtual ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
