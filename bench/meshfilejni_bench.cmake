# A Java VM of its own with tvjava.jar and the Java loops of MeshFileJniBench.java, which call
# tvjni's mesh file classes as the application does; admesh writes the same facets.
include(UseJava)
add_jar(tvmeshfilejnibench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/java/com/tavrel/nativejni/bench/MeshFileJniBench.java
  INCLUDE_JARS tvjava)
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(meshfilejni_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni tvjni tvmesh tvgeom tvstandin tvjava-native
  admesh)
target_link_options(meshfilejni_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(meshfilejni_bench PRIVATE
  TV_CLASS_PATH="$<TARGET_PROPERTY:tvjava,JAR_FILE>:$<TARGET_PROPERTY:tvmeshfilejnibench,JAR_FILE>"
  TV_TVJNI="$<TARGET_FILE:tvjni>")
add_dependencies(meshfilejni_bench tvjava tvmeshfilejnibench)
