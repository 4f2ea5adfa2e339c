# The post-processing rows, one source per group of rows: the animator against ffmpeg
# (postopsjni_avi.cpp; ffmpeg is run as a program), the iso maker (postopsjni_iso.cpp) and, in
# the program's own source, generateCarrier from Java against bare natives (in a Java VM with
# tvjava.jar and the loops of PostOpsJniBench.java).
target_sources(postopsjni_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/postopsjni_avi.cpp)
target_sources(postopsjni_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/postopsjni_iso.cpp)
find_path(TV_GRAPHICSMAGICK_LIB_DIR libGraphicsMagick-Q16.so.3 PATHS /usr/lib /usr/lib/x86_64-linux-gnu NO_DEFAULT_PATH)
target_link_libraries(postopsjni_bench PRIVATE tvpost tvutil)
target_compile_definitions(postopsjni_bench PRIVATE TV_GRAPHICSMAGICK_DIR="${TV_GRAPHICSMAGICK_LIB_DIR}")
target_link_libraries(postopsjni_bench PRIVATE tvstandin)
target_include_directories(postopsjni_bench PRIVATE ${PROJECT_SOURCE_DIR}/lib/outside/standin/include)
include(UseJava)
add_jar(tvpostopsjnibench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/java/com/tavrel/nativejni/bench/PostOpsJniBench.java
  INCLUDE_JARS tvjava)
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(postopsjni_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni tvjni tvxmesh tvdatacarrier tvjava-native)
target_link_options(postopsjni_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(postopsjni_bench PRIVATE
  TV_CLASS_PATH="$<TARGET_PROPERTY:tvjava,JAR_FILE>:$<TARGET_PROPERTY:tvpostopsjnibench,JAR_FILE>"
  TV_TVJNI="$<TARGET_FILE:tvjni>")
add_dependencies(postopsjni_bench tvjava tvpostopsjnibench)
# MakeIso2e6: the iso maker against matplotlib's tricontour, timed by bench/postisomaker_bench.py.
target_compile_definitions(postopsjni_bench PRIVATE TV_BENCH_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
