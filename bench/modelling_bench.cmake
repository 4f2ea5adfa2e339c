# Measured against the kernel's own table check; the fixtures are the tests' cube grid.
target_link_libraries(modelling_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(modelling_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom)
