# The CAD interface stand-in and its variants, loaded by path in qncadconnection_test.
add_dependencies(tvutil_tests tvcadlink tvcadlink_minimal tvcadlink_noseteq tvcadlink_nogeomunit
  tvcadlink_noversion tvcadlink_export1 tvcadlink_export2 tvcadlink_paraminfo1 tvcadlink_wrongversion
  tvcadlink_notype tvcadlink_throwingname)
target_compile_definitions(tvutil_tests PRIVATE
  TVCADLINK_PATH="$<TARGET_FILE:tvcadlink>"
  TVCADLINK_VARIANT_DIR="$<TARGET_FILE_DIR:tvcadlink_minimal>")
