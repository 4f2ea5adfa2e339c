# A Java VM of its own with tvjava.jar and the Java loops of PropJniBench.java, which call
# tvjni's Prop methods as the application does.
include(UseJava)
add_jar(tvpropjnibench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/java/com/tavrel/nativejni/bench/PropJniBench.java
  INCLUDE_JARS tvjava)
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(propjni_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni tvjni tvjava-native)
target_link_options(propjni_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(propjni_bench PRIVATE
  TV_CLASS_PATH="$<TARGET_PROPERTY:tvjava,JAR_FILE>:$<TARGET_PROPERTY:tvpropjnibench,JAR_FILE>"
  TV_TVJNI="$<TARGET_FILE:tvjni>")
add_dependencies(propjni_bench tvjava tvpropjnibench)
