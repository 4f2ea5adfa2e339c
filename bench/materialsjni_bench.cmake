# A Java VM of its own with tvjava.jar and the Java loops of MaterialsJniBench.java, which call
# tvjni's Jdb and CapeOpenThermo methods as the application does, on the recording stand-in
# with its logging off.
include(UseJava)
add_jar(tvmaterialsjnibench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/java/com/tavrel/nativejni/bench/MaterialsJniBench.java
  INCLUDE_JARS tvjava)
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(materialsjni_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni tvjni tvjava-native tvxmesh tvstandin)
target_link_options(materialsjni_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(materialsjni_bench PRIVATE
  TV_CLASS_PATH="$<TARGET_PROPERTY:tvjava,JAR_FILE>:$<TARGET_PROPERTY:tvmaterialsjnibench,JAR_FILE>"
  TV_TVJNI="$<TARGET_FILE:tvjni>")
add_dependencies(materialsjni_bench tvjava tvmaterialsjnibench)
