# A Java VM of its own with tvjava.jar and the Java loops of GeomJniBench.java, which call
# tvjni's Geom and Geom1 classes as the application does; the kernel stand-in makes the unit
# cube and the cube grid of the tests.
include(UseJava)
add_jar(tvgeomjnibench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/java/com/tavrel/nativejni/bench/GeomJniBench.java
  INCLUDE_JARS tvjava)
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(geomjni_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni tvjni tvgeom tvtavrelgeom tvjava-native)
target_include_directories(geomjni_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom)
target_link_options(geomjni_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(geomjni_bench PRIVATE
  TV_CLASS_PATH="$<TARGET_PROPERTY:tvjava,JAR_FILE>:$<TARGET_PROPERTY:tvgeomjnibench,JAR_FILE>"
  TV_TVJNI="$<TARGET_FILE:tvjni>")
add_dependencies(geomjni_bench tvjava tvgeomjnibench)
