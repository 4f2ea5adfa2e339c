# A Java VM of its own with tvjava.jar; tvjni's Solution and OptimRunnable methods called
# directly, as the VM calls them, on the recording stand-ins with their logging off.
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(solutionjni_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni tvjni tvjava-native tvxmesh tvarray tvstandin)
target_link_options(solutionjni_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(solutionjni_bench PRIVATE TV_JAVA_JAR="$<TARGET_PROPERTY:tvjava,JAR_FILE>")
add_dependencies(solutionjni_bench tvjava)
