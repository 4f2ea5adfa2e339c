# The hash map of integer lists is also shown beside Abseil's flat_hash_map.
find_package(absl REQUIRED)
target_link_libraries(qnhashmap_bench PRIVATE absl::flat_hash_map absl::hash)
