# The call-guard and work-space box tests include headers that need jni.h.
target_link_libraries(tvutil_tests PRIVATE tv_jni)
