# The DXF writer beside ezdxf (Debian's python3-ezdxf), timed by dxfwriter_bench.py in the
# same run, and beside libdxflib's writer; the drawing's parts come from the kernel stand-in.
target_link_libraries(dxfwriter_bench PRIVATE tvgeom tvtavrelgeom)
find_library(TV_DXFLIB_BENCH_LIBRARY dxflib REQUIRED)
target_link_libraries(dxfwriter_bench PRIVATE ${TV_DXFLIB_BENCH_LIBRARY})
target_compile_definitions(dxfwriter_bench PRIVATE TV_DXFWRITER_BENCH_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/dxfwriter_bench.py")
