# A Java VM of its own: libjvm, and tvjava.jar for CPointer.
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(jnibridge_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni)
target_link_options(jnibridge_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(jnibridge_bench PRIVATE TV_JAVA_JAR="$<TARGET_PROPERTY:tvjava,JAR_FILE>")
add_dependencies(jnibridge_bench tvjava)
# tvjni's methods are called directly, as the VM calls them, with their javac -h headers.
target_link_libraries(jnibridge_bench PRIVATE tvjni tvjava-native)
