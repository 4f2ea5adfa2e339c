# The peers are the LAPACK routines themselves and std::vector<bool>.
target_link_libraries(tvarray_bench PRIVATE tvarray -llapack -lblas)
