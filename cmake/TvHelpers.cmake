# Shared settings for the project's libraries and tests.

# tv_library(NAME EXPORT_DEFINE SOURCES <files...>
#            [PUBLIC <libs...>] [PRIVATE <libs...>] [INCLUDE <dirs...>] [HEADERS <dirs...>]
#            [LOADED_BY_NAME])
# A shared library of ours (a deliverable or a stand-in under lib/outside), set up in one place:
# - hidden visibility, with EXPORT_DEFINE defined while the library itself is compiled; its
#   export header selects export or import declarations on it (both are default visibility
#   on ELF);
# - no undefined symbols;
# - RUNPATH $ORIGIN, in the build tree as after installation: the libraries are built into one
#   folder, ${PROJECT_BINARY_DIR}/lib, as they are installed into one. LOADED_BY_NAME marks a
#   library that our code opens by name at run time and nothing links; it keeps a build folder
#   of its own, so that tests decide whether the loader finds it;
# - the library's own allocation policy (tv_alloc_policy), for every library but tvutil;
# - PUBLIC and PRIVATE dependencies, checked against the layering at the end of configuration;
# - INCLUDE: public include folders, seen by dependants in the build tree; once installed,
#   dependants see include/NAME;
# - installation: the library to lib, the *.h files directly in the HEADERS folders (the
#   public headers) to include/NAME.
set(TV_DELIVERABLES tvutil tvgeom tvdrawedit tvjni)
# Stand-ins whose classes derive from tvgeom's and that therefore link tvgeom.
set(TV_GEOM_DERIVED_STANDINS tvtavrelgeom tvmesh)
# Stand-ins whose classes derive from tvdrawedit's and that therefore link tvdrawedit.
set(TV_DRAWEDIT_DERIVED_STANDINS tvcghstub)
set_property(GLOBAL PROPERTY TV_LIBRARIES "")

function(tv_library name export_define)
  cmake_parse_arguments(L "LOADED_BY_NAME" "" "SOURCES;PUBLIC;PRIVATE;INCLUDE;HEADERS" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tv_library(${name}): unexpected arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT L_SOURCES)
    message(FATAL_ERROR "tv_library(${name}): no SOURCES")
  endif()
  if(NOT export_define MATCHES "^[A-Z][A-Z0-9_]*$")
    message(FATAL_ERROR "tv_library(${name}): the export define '${export_define}' is not a macro name")
  endif()
  add_library(${name} SHARED ${L_SOURCES})
  target_compile_definitions(${name} PRIVATE ${export_define})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    INSTALL_RPATH "$ORIGIN"
    BUILD_WITH_INSTALL_RPATH ON)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  if(NOT L_LOADED_BY_NAME)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
  endif()
  foreach(dir ${L_INCLUDE})
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${dir}>)
  endforeach()
  if(L_INCLUDE)
    target_include_directories(${name} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${name}>)
  endif()
  if(L_PUBLIC)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC})
  endif()
  if(L_PRIVATE)
    target_link_libraries(${name} PRIVATE ${L_PRIVATE})
  endif()
  if(NOT name STREQUAL "tvutil")
    tv_alloc_policy(${name})
  endif()

  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/lib/outside/" pos)
  if(name IN_LIST TV_DELIVERABLES)
    set(kind deliverable)
  elseif(pos EQUAL 0)
    set(kind stand-in)
  else()
    message(FATAL_ERROR "tv_library(${name}): neither a deliverable (${TV_DELIVERABLES}) nor a stand-in under lib/outside")
  endif()
  set_property(GLOBAL APPEND PROPERTY TV_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY TV_LIBRARY_KIND_${name} ${kind})

  install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  foreach(dir ${L_HEADERS})
    file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
    install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${name})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TV_PUBLIC_HEADER_DIRS_${name} ${L_HEADERS})
endfunction()

# The libraries of ours that a target links directly (generator expressions other than
# $<LINK_ONLY:...> are left out).
function(_tv_linked_libraries target out)
  get_property(known GLOBAL PROPERTY TV_LIBRARIES)
  get_target_property(direct ${target} LINK_LIBRARIES)
  get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
  set(result "")
  foreach(dep ${direct} ${iface})
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
    if(dep IN_LIST known AND NOT dep IN_LIST result)
      list(APPEND result ${dep})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Whether library `lib` may link library `dep` of ours: an empty `why` when it may.
function(_tv_layering_rule lib dep why)
  get_property(dep_kind GLOBAL PROPERTY TV_LIBRARY_KIND_${dep})
  get_property(lib_kind GLOBAL PROPERTY TV_LIBRARY_KIND_${lib})
  set(reason "")
  if(lib STREQUAL "tvutil")
    set(reason "tvutil links no other library of ours")
  elseif(lib STREQUAL "tvgeom")
    if(NOT dep MATCHES "^(tvutil|tvarray|tvdatacarrier)$")
      set(reason "tvgeom links only tvutil and the stand-ins tvarray and tvdatacarrier")
    endif()
  elseif(lib STREQUAL "tvdrawedit")
    if(NOT dep STREQUAL "tvutil")
      set(reason "tvdrawedit links only tvutil")
    endif()
  elseif(lib STREQUAL "tvjni")
  elseif(lib_kind STREQUAL "stand-in")
    if(dep STREQUAL "tvgeom")
      if(NOT lib IN_LIST TV_GEOM_DERIVED_STANDINS)
        set(reason "a stand-in links tvgeom only where its classes derive from tvgeom's (${TV_GEOM_DERIVED_STANDINS})")
      endif()
    elseif(dep STREQUAL "tvdrawedit")
      if(NOT lib IN_LIST TV_DRAWEDIT_DERIVED_STANDINS)
        set(reason "a stand-in links tvdrawedit only where its classes derive from tvdrawedit's (${TV_DRAWEDIT_DERIVED_STANDINS})")
      endif()
    elseif(NOT (dep STREQUAL "tvutil" OR dep_kind STREQUAL "stand-in"))
      set(reason "a stand-in links tvutil and other stand-ins (and tvgeom or tvdrawedit where it derives from their classes)")
    endif()
  endif()
  set(${why} "${reason}" PARENT_SCOPE)
endfunction()

# Refuses, at the end of configuration, every link between libraries of ours that breaks the
# layering, and every cycle (tvgeom linking a stand-in that links tvgeom).
function(_tv_check_layering)
  get_property(libs GLOBAL PROPERTY TV_LIBRARIES)
  set(errors "")
  foreach(lib ${libs})
    _tv_linked_libraries(${lib} deps)
    set_property(GLOBAL PROPERTY _TV_DEPS_${lib} ${deps})
    foreach(dep ${deps})
      _tv_layering_rule(${lib} ${dep} why)
      if(why)
        string(APPEND errors "\n  ${lib} links ${dep}: ${why}")
      endif()
    endforeach()
  endforeach()
  foreach(lib ${libs})
    get_property(todo GLOBAL PROPERTY _TV_DEPS_${lib})
    set(seen "")
    while(todo)
      list(POP_FRONT todo dep)
      if(dep IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${dep})
      if(dep STREQUAL lib)
        string(APPEND errors "\n  ${lib} reaches itself through the libraries it links")
        break()
      endif()
      get_property(next GLOBAL PROPERTY _TV_DEPS_${dep})
      list(APPEND todo ${next})
    endwhile()
  endforeach()
  if(errors)
    message(FATAL_ERROR "Library layering broken:${errors}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _tv_check_layering)

# The JDK, found once for the whole tree. OpenJDK 17 is the VM the application runs on; prefer
# it over any other JDK on the machine. tv_jni carries the include path of jni.h: the Java
# bridge sources, lib/jni and the test natives link it; java/ uses the Java_* programs. The VM
# itself is the process, so no libjvm is linked.
if(NOT DEFINED ENV{JAVA_HOME} AND EXISTS /usr/lib/jvm/java-17-openjdk-amd64)
  set(ENV{JAVA_HOME} /usr/lib/jvm/java-17-openjdk-amd64)
endif()
find_package(Java 17 REQUIRED COMPONENTS Development Runtime)
find_package(JNI REQUIRED)
add_library(tv_jni INTERFACE)
target_include_directories(tv_jni SYSTEM INTERFACE ${JNI_INCLUDE_DIRS})

# tv_gtest(NAME SOURCES... LIBS ...): a GoogleTest binary whose tests each run in a
# process of their own through CTest.
function(tv_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TV_SOURCE_DIR=${PROJECT_SOURCE_DIR};TV_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# tv_alloc_policy(TARGET): gives a shared library of ours (other than tvutil) its own copy of
# the allocation policy: the replaced global operator new/delete and the vector storage
# functions, chosen by ITBB_LEVEL like every other library of the process.
function(tv_alloc_policy target)
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${target}_allocpolicy.cpp)
  file(WRITE ${src}.in "// The allocation policy of this library.\n#include \"qnvecalloc.h\"\n#include \"qnalloc_impl.h\"\n")
  configure_file(${src}.in ${src} COPYONLY)
  target_sources(${target} PRIVATE ${src})
  # The policy's definitions are tvutil's private header; only this unit sees them.
  set_source_files_properties(${src} PROPERTIES INCLUDE_DIRECTORIES
    "${PROJECT_SOURCE_DIR}/lib/common/include;${PROJECT_SOURCE_DIR}/lib/common/util")
  target_compile_definitions(${target} PRIVATE QN_LOCAL_ALLOC_POLICY=1)
  if(TV_HAVE_TBB_SAFER_FREE)
    target_compile_definitions(${target} PRIVATE TV_HAVE_TBB_SAFER_FREE=1)
  endif()
  target_link_libraries(${target} PRIVATE ${TBBMALLOC_LIBRARY})
endfunction()
