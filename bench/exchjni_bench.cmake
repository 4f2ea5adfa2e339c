# A Java VM of its own: libjvm, and tvjava.jar for CPointer.
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(exchjni_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni)
target_link_options(exchjni_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(exchjni_bench PRIVATE TV_JAVA_JAR="$<TARGET_PROPERTY:tvjava,JAR_FILE>")
add_dependencies(exchjni_bench tvjava)
# tvjni's methods are called directly, as the VM calls them, with their javac -h headers.
target_link_libraries(exchjni_bench PRIVATE tvjni tvjava-native)
# The peer of the triplet sums is Eigen (header-only).
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(exchjni_bench PRIVATE Eigen3::Eigen)
