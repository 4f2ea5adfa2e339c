# A Java VM of its own with tvjava.jar and the Java loops of PostDataJniBench.java, which call
# tvjni's PostData methods as the application does, on the stand-in with its call log off.
include(UseJava)
add_jar(tvpostdatajnibench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/java/com/tavrel/nativejni/bench/PostDataJniBench.java
  INCLUDE_JARS tvjava)
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(postdatajni_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni tvjni tvjava-native tvxmesh tvstandin)
target_link_options(postdatajni_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(postdatajni_bench PRIVATE
  TV_CLASS_PATH="$<TARGET_PROPERTY:tvjava,JAR_FILE>:$<TARGET_PROPERTY:tvpostdatajnibench,JAR_FILE>"
  TV_TVJNI="$<TARGET_FILE:tvjni>")
add_dependencies(postdatajni_bench tvjava tvpostdatajnibench)
