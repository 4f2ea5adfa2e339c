# A Java VM of its own with tvjava.jar and the Java loops of Geom3OpsBench.java, which call
# tvjni's Geom3 class as the application does; the kernel stand-in makes the cube grid of the
# tests.
include(UseJava)
add_jar(tvgeom3opsbench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/java/com/tavrel/nativejni/bench/Geom3OpsBench.java
  INCLUDE_JARS tvjava)
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(geom3ops_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni tvjni tvgeom tvtavrelgeom tvjava-native)
target_include_directories(geom3ops_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom)
target_link_options(geom3ops_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(geom3ops_bench PRIVATE
  TV_CLASS_PATH="$<TARGET_PROPERTY:tvjava,JAR_FILE>:$<TARGET_PROPERTY:tvgeom3opsbench,JAR_FILE>"
  TV_TVJNI="$<TARGET_FILE:tvjni>")
add_dependencies(geom3ops_bench tvjava tvgeom3opsbench)
