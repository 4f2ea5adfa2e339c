# The peer read loop runs under OpenMP like the scan.
target_link_libraries(qnnan_bench PRIVATE OpenMP::OpenMP_CXX)
