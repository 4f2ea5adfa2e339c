target_link_libraries(parallel_bench PRIVATE OpenMP::OpenMP_CXX)
