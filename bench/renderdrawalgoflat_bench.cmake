# The flat render arrays of a generated 3-D carrier against copying the carrier's own arrays
# into flat lists (the floor); no outside peer library.
target_link_libraries(renderdrawalgoflat_bench PRIVATE tvgeom tvdatacarrier)
