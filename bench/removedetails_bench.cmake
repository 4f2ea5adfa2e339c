# The remove-details process on the grid of 32^3 cubes: its construction against one pass copying
# the adjacency rows it reads, and its renumbering against copying the association's pair lists;
# the grid fixture comes from the tests.
target_link_libraries(removedetails_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(removedetails_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom)
