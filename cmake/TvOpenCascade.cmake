# Open CASCADE 7.6 from Debian's libocct-*-dev packages, for the tests and benchmarks that use it
# as an oracle or a peer: the one place that finds it. tv_use_opencascade(target toolkit...) links
# the toolkits and adds the headers as SYSTEM (the imported targets carry no include directories).
# No version here: Debian's version file accepts only the exact release it ships.
find_package(OpenCASCADE REQUIRED CONFIG COMPONENTS FoundationClasses ModelingData ModelingAlgorithms)
if(NOT OpenCASCADE_MAJOR_VERSION EQUAL 7 OR NOT OpenCASCADE_MINOR_VERSION EQUAL 6)
  message(FATAL_ERROR "Open CASCADE 7.6 is needed (found ${OpenCASCADE_MAJOR_VERSION}.${OpenCASCADE_MINOR_VERSION}): "
                      "install Debian's libocct-foundation-dev, libocct-modeling-data-dev and "
                      "libocct-modeling-algorithms-dev 7.6")
endif()
# BRep_Builder.hxx needs NCollection_AliasedArray.hxx, which only libocct-visualization-dev ships.
if(NOT EXISTS "${OpenCASCADE_INCLUDE_DIR}/NCollection_AliasedArray.hxx")
  message(FATAL_ERROR "NCollection_AliasedArray.hxx is missing from ${OpenCASCADE_INCLUDE_DIR}: "
                      "install Debian's libocct-visualization-dev")
endif()

function(tv_use_opencascade target)
  target_include_directories(${target} SYSTEM PRIVATE ${OpenCASCADE_INCLUDE_DIR})
  target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()
