# A Java VM of its own with tvjava.jar and the Java loops of Geom2JniBench.java, which call
# tvjni's Geom2 and Geom classes as the application does; the kernel stand-in makes the parts.
include(UseJava)
add_jar(tvgeom2jnibench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/java/com/tavrel/nativejni/bench/Geom2JniBench.java
  INCLUDE_JARS tvjava)
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(geom2jni_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni tvjni tvgeom tvtavrelgeom tvjava-native)
target_link_options(geom2jni_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(geom2jni_bench PRIVATE
  TV_CLASS_PATH="$<TARGET_PROPERTY:tvjava,JAR_FILE>:$<TARGET_PROPERTY:tvgeom2jnibench,JAR_FILE>"
  TV_TVJNI="$<TARGET_FILE:tvjni>")
add_dependencies(geom2jni_bench tvjava tvgeom2jnibench)
