target_link_libraries(${name} PRIVATE tvtavrelgeom tvgeom)
