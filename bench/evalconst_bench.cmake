# The peer is muParser (libmuparser-dev).
target_link_libraries(evalconst_bench PRIVATE tvarray muparser)
