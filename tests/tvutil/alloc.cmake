# Probe programs of the allocation policy; qnvecalloc_test.cpp runs each in a process of its
# own under one ITBB_LEVEL value. tvallocprobe is given its copy of the policy by
# tv_alloc_policy, as every library of ours is; allocprobe links tvutil first, so that tvutil's
# operator new serves the process, and allocloader opens tvallocprobe the way a foreign host
# would.
add_library(tvallocprobe SHARED ${CMAKE_CURRENT_SOURCE_DIR}/allocprobe/allocprobe.cpp)
tv_alloc_policy(tvallocprobe)
target_include_directories(tvallocprobe PRIVATE ${PROJECT_SOURCE_DIR}/lib/common/include)
target_link_libraries(tvallocprobe PRIVATE ${CMAKE_DL_LIBS})

add_executable(allocprobe ${CMAKE_CURRENT_SOURCE_DIR}/allocprobe/allocprobe_main.cpp)
target_link_libraries(allocprobe PRIVATE tvutil tvallocprobe)

add_executable(allocloader ${CMAKE_CURRENT_SOURCE_DIR}/allocprobe/allocloader.c)
target_link_libraries(allocloader PRIVATE ${CMAKE_DL_LIBS})

add_dependencies(tvutil_tests allocprobe allocloader tvallocprobe)
target_compile_definitions(tvutil_tests PRIVATE
  TV_ALLOC_PROBE="$<TARGET_FILE:allocprobe>"
  TV_ALLOC_LOADER="$<TARGET_FILE:allocloader>"
  TV_ALLOC_PROBE_LIB="$<TARGET_FILE:tvallocprobe>")
