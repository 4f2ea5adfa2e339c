target_link_libraries(${name} PRIVATE tvmesh tvgeom)
