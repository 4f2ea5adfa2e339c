# A Java VM of its own with tvjava.jar and the Java loops of ExchJniBench.java, which call
# tvjni's exchange classes as the application does; Eigen (header-only) assembles the peer's
# triplets.
include(UseJava)
add_jar(tvexchjnibench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/java/com/tavrel/nativejni/bench/ExchJniBench.java
  INCLUDE_JARS tvjava)
find_package(Eigen3 REQUIRED NO_MODULE)
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(exchjni_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni tvjni tvjava-native Eigen3::Eigen)
target_link_options(exchjni_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(exchjni_bench PRIVATE
  TV_CLASS_PATH="$<TARGET_PROPERTY:tvjava,JAR_FILE>:$<TARGET_PROPERTY:tvexchjnibench,JAR_FILE>"
  TV_TVJNI="$<TARGET_FILE:tvjni>")
add_dependencies(exchjni_bench tvjava tvexchjnibench)
