# Test-only libraries for qnlib_test and externalcall_test: one that exports a function
# for every pattern of double and pointer arguments up to six, and one whose dependency
# is missing at run time.

set(QNLIB_CALLS_INC ${CMAKE_CURRENT_BINARY_DIR}/qnlib_calls.inc)
set(qnlib_calls_text "")
foreach(n RANGE 0 6)
  math(EXPR patterns "1 << ${n}")
  math(EXPR last "${patterns} - 1")
  foreach(mask RANGE 0 ${last})
    set(letters "")
    set(params "")
    set(names "")
    set(digits "")
    if(n GREATER 0)
      math(EXPR top "${n} - 1")
      foreach(i RANGE 0 ${top})
        math(EXPR bit "(${mask} >> ${i}) & 1")
        if(params)
          string(APPEND params ", ")
          string(APPEND names ", ")
        endif()
        if(bit)
          string(APPEND letters "p")
          string(APPEND params "void* a${i}")
          string(APPEND digits "2")
        else()
          string(APPEND letters "d")
          string(APPEND params "double a${i}")
          string(APPEND digits "1")
        endif()
        string(APPEND names "a${i}")
      endforeach()
    else()
      set(digits "0")
    endif()
    if(names)
      set(names ", ${names}")
    endif()
    string(APPEND qnlib_calls_text
      "extern \"C\" QNLIB_CALLS_API int64_t call_${letters}(${params}) { return encode(${digits}${names}); }\n")
  endforeach()
endforeach()
file(CONFIGURE OUTPUT ${QNLIB_CALLS_INC} CONTENT "${qnlib_calls_text}")

add_library(qnlib_calls SHARED ${CMAKE_CURRENT_SOURCE_DIR}/qnlib_calls.cpp)
target_include_directories(qnlib_calls PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
set_target_properties(qnlib_calls PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/qnlib
  CXX_VISIBILITY_PRESET hidden)

# The dependency sits in a directory of its own that no search path names, so the
# library that needs it fails to load.
add_library(qnlib_gone SHARED ${CMAKE_CURRENT_SOURCE_DIR}/qnlib_gone.cpp)
set_target_properties(qnlib_gone PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/qnlib/gone)
add_library(qnlib_needsgone SHARED ${CMAKE_CURRENT_SOURCE_DIR}/qnlib_needsgone.cpp)
target_link_libraries(qnlib_needsgone PRIVATE qnlib_gone)
set_target_properties(qnlib_needsgone PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/qnlib
  SKIP_BUILD_RPATH ON)

add_dependencies(tvutil_tests qnlib_calls qnlib_needsgone)
target_compile_definitions(tvutil_tests PRIVATE
  QNLIB_CALLS_PATH="$<TARGET_FILE:qnlib_calls>"
  QNLIB_NEEDSGONE_PATH="$<TARGET_FILE:qnlib_needsgone>")
