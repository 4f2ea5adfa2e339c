# The DXF reader; its peer is ezdxf (Debian's python3-ezdxf), timed by dxfreader_bench.py in
# the same run, which also writes the drawing read.
target_link_libraries(dxf_bench PRIVATE tvtavrelgeom tvgeom)
target_compile_definitions(dxf_bench PRIVATE TV_DXF_BENCH_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/dxfreader_bench.py")
