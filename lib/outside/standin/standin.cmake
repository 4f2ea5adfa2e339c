# tv_counted_standin(NAME EXPORT_DEFINE): a stand-in of one source NAME.cpp whose entry points
# are counted and can be made to fail through the header-only StandInHook (include/ here),
# with its public headers in include/. Recording stand-ins link the static library tvstandin
# of this folder instead (CMakeLists.txt here), whose StandInRecorder logs every call.
function(tv_counted_standin name export_define)
  tv_library(${name} ${export_define}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp
    PRIVATE tvutil
    INCLUDE ${CMAKE_CURRENT_SOURCE_DIR}/include
    HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/lib/outside/standin/include)
endfunction()
