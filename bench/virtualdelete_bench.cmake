# del of half the domains of the cube grid through a virtual geometry, against the kernel's del
# of the real part; the grid fixture comes from the tests.
target_link_libraries(virtualdelete_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(virtualdelete_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom)
