# A Java VM of its own with tvjava.jar; tvjni's Xmesh methods called directly, as the VM calls
# them, on the recording stand-in with its logging off.
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(xmeshjni_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni tvjni tvjava-native tvxmesh tvstandin)
target_link_options(xmeshjni_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(xmeshjni_bench PRIVATE TV_JAVA_JAR="$<TARGET_PROPERTY:tvjava,JAR_FILE>")
add_dependencies(xmeshjni_bench tvjava)
