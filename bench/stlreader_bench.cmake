# The STL and VRML readers; the peers are assimp (libassimp-dev), admesh (libadmesh-dev) and
# Coin3D (libcoin-dev). numpy-stl and meshio are timed by stlreader_bench.py.
target_link_libraries(stlreader_bench PRIVATE tvgeom assimp admesh Coin)
target_compile_definitions(stlreader_bench PRIVATE TV_STLREADER_BENCH_PY="${CMAKE_CURRENT_SOURCE_DIR}/stlreader_bench.py")
