# A Java VM of its own with tvjava.jar and the Java loops of MeshJniBench.java, which call
# tvjni's Mesh class as the application does; the mesh library builds the meshes.
include(UseJava)
add_jar(tvmeshjnibench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/java/com/tavrel/nativejni/bench/MeshJniBench.java
  INCLUDE_JARS tvjava)
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(meshjni_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni tvjni tvmesh tvgeom tvstandin tvjava-native)
target_link_options(meshjni_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(meshjni_bench PRIVATE
  TV_CLASS_PATH="$<TARGET_PROPERTY:tvjava,JAR_FILE>:$<TARGET_PROPERTY:tvmeshjnibench,JAR_FILE>"
  TV_TVJNI="$<TARGET_FILE:tvjni>")
add_dependencies(meshjni_bench tvjava tvmeshjnibench)
