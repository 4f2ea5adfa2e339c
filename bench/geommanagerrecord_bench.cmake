# The manager's record against the history blocks it carries, read and written alone.
target_link_libraries(geommanagerrecord_bench PRIVATE tvgeom)
