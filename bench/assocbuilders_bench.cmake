# The association builders of the geometry manager against their own ingredients run alone.
target_link_libraries(assocbuilders_bench PRIVATE tvgeom tvutil)
