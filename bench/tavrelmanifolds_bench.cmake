# The peer is Open CASCADE's Geom_BSplineCurve; the projections are measured against closed forms.
target_link_libraries(tavrelmanifolds_bench PRIVATE tvtavrelgeom tvgeom)
find_path(TV_OCCT_INCLUDE_DIR Geom_BSplineCurve.hxx PATH_SUFFIXES opencascade REQUIRED)
target_include_directories(tavrelmanifolds_bench SYSTEM PRIVATE ${TV_OCCT_INCLUDE_DIR})
foreach(lib TKernel TKMath TKG3d)
  find_library(TV_OCCT_${lib} ${lib} REQUIRED)
  target_link_libraries(tavrelmanifolds_bench PRIVATE ${TV_OCCT_${lib}})
endforeach()
