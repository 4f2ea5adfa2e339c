# A Java VM of its own with tvjava.jar and OdbppJniBench.java, which calls tvjni's ODB++, STL
# reader and selection classes as the application does; the peers are ncompress's and gzip's
# decoders (processes), the STL reader driven from C++ and a bare copy of a Java array (a native
# the program registers). The program finds the ODB++ stand-in on the loader's path, which it
# sets for itself.
include(UseJava)
add_jar(tvodbppjnibench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/java/com/tavrel/nativejni/bench/OdbppJniBench.java
  INCLUDE_JARS tvjava)
get_filename_component(TV_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_libraries(odbppjni_bench PRIVATE ${JAVA_JVM_LIBRARY} tv_jni tvjni tvgeom tvtavrelgeom)
target_link_options(odbppjni_bench PRIVATE -Wl,-rpath,${TV_JVM_DIR})
target_compile_definitions(odbppjni_bench PRIVATE
  TV_CLASS_PATH="$<TARGET_PROPERTY:tvjava,JAR_FILE>:$<TARGET_PROPERTY:tvodbppjnibench,JAR_FILE>"
  TV_TVJNI="$<TARGET_FILE:tvjni>"
  TV_ODBPP_DIR="$<TARGET_FILE_DIR:tvodbpp>")
add_dependencies(odbppjni_bench tvjava tvodbppjnibench tvodbpp)
