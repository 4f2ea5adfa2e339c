# Measured against sorting into compressed rows and against Boost.Graph (header-only).
target_link_libraries(domadj_bench PRIVATE tvgeom)
