# A Java VM of its own with tvjava.jar and the Java loops of the Render*JniBench classes, which
# call tvjni's render-data classes as the application does; the render-data algorithms of
# tvgeom are the natively called peer. The render post-data rows live in
# renderdatajni_post_bench.cpp, a source of this program rather than one of its own.
include(UseJava)
file(GLOB TV_RENDERDATA_BENCH_JAVA CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/java/com/tavrel/nativejni/bench/Render*JniBench.java)
add_jar(tvrenderdatajnibench SOURCES ${TV_RENDERDATA_BENCH_JAVA} INCLUDE_JARS tvjava)
list(APPEND TV_BENCH_PARTS renderdatajni_post_bench)
target_sources(renderdatajni_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/renderdatajni_post_bench.cpp)
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(renderdatajni_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni tvjni tvgeom tvdatacarrier tvjava-native)
# The post-data rows turn the post-processing stand-in's call log off.
target_link_libraries(renderdatajni_bench PRIVATE tvpost tvstandin)
target_link_options(renderdatajni_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(renderdatajni_bench PRIVATE
  TV_CLASS_PATH="$<TARGET_PROPERTY:tvjava,JAR_FILE>:$<TARGET_PROPERTY:tvrenderdatajnibench,JAR_FILE>"
  TV_TVJNI="$<TARGET_FILE:tvjni>")
add_dependencies(renderdatajni_bench tvjava tvrenderdatajnibench)
