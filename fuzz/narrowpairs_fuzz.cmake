# The fixture faces of the narrow-region tests and the kernel stand-in that builds them.
target_link_libraries(${name} PRIVATE tvtavrelgeom tvgeom tvdatacarrier)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom/detail
                           ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
