# The geometry manager is measured against its own registration of the same graph (the floor).
target_link_libraries(geommanager_bench PRIVATE tvgeom)
