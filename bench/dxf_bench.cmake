# The DXF reader and writer. The reader's peers are ezdxf (Debian's python3-ezdxf), timed by
# dxfreader_bench.py in the same run, which also writes the drawing read, and libdxflib's
# reader; the writer's are ezdxf, timed by dxfwriter_bench.py in the same run, and libdxflib's
# writer. The drawings' parts come from the kernel stand-in.
target_link_libraries(dxf_bench PRIVATE tvtavrelgeom tvgeom)
find_library(TV_DXFLIB_BENCH_LIBRARY dxflib REQUIRED)
target_link_libraries(dxf_bench PRIVATE ${TV_DXFLIB_BENCH_LIBRARY})
target_compile_definitions(dxf_bench PRIVATE TV_DXF_BENCH_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/dxfreader_bench.py"
                                             TV_DXFWRITER_BENCH_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/dxfwriter_bench.py")
