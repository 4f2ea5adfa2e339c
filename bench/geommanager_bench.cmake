# The geometry manager against its own registration of the same graph (the floor) and its record
# against the history blocks it carries; its integer-key table also against Abseil's
# flat_hash_map.
find_package(absl REQUIRED)
target_link_libraries(geommanager_bench PRIVATE tvgeom absl::flat_hash_map absl::hash)
