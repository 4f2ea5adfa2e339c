# The peer that calls the scalable allocator directly.
target_link_libraries(qnvecalloc_bench PRIVATE ${TBBMALLOC_LIBRARY})
