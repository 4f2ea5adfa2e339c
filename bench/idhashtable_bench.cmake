# The integer-key table of the geometry library is also measured against Abseil's flat_hash_map.
find_package(absl REQUIRED)
target_link_libraries(idhashtable_bench PRIVATE tvgeom absl::flat_hash_map absl::hash)
