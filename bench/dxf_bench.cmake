# The DXF reader; its peers are ezdxf (Debian's python3-ezdxf), timed by dxfreader_bench.py
# in the same run, which also writes the drawing read, and libdxflib's reader.
target_link_libraries(dxf_bench PRIVATE tvtavrelgeom tvgeom)
find_library(TV_DXFLIB_BENCH_LIBRARY dxflib REQUIRED)
target_link_libraries(dxf_bench PRIVATE ${TV_DXFLIB_BENCH_LIBRARY})
target_compile_definitions(dxf_bench PRIVATE TV_DXF_BENCH_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/dxfreader_bench.py")
