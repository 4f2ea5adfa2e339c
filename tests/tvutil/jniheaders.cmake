# The call-guard tests include qnjcall.h, which needs jni.h.
target_link_libraries(tvutil_tests PRIVATE tv_jni)
