# The peer is LAPACK's banded solver dgbsv.
target_link_libraries(pentadiagonalmatrix_bench PRIVATE lapack)
