# A Java VM of its own with tvjava.jar and the Java loops of Geom3JniBench.java, which call
# tvjni's Geom3 class as the application does; the kernel stand-in makes the unit cube and the
# cube grid of the tests.
include(UseJava)
add_jar(tvgeom3jnibench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/java/com/tavrel/nativejni/bench/Geom3JniBench.java
  INCLUDE_JARS tvjava)
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(geom3jni_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni tvjni tvgeom tvtavrelgeom tvjava-native)
target_include_directories(geom3jni_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom)
target_link_options(geom3jni_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(geom3jni_bench PRIVATE
  TV_CLASS_PATH="$<TARGET_PROPERTY:tvjava,JAR_FILE>:$<TARGET_PROPERTY:tvgeom3jnibench,JAR_FILE>"
  TV_TVJNI="$<TARGET_FILE:tvjni>")
add_dependencies(geom3jni_bench tvjava tvgeom3jnibench)
