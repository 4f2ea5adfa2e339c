// Export macro of tvutil: the public classes and functions that other libraries link against.
#pragma once

// TVUTIL_BUILD is defined while tvutil itself is compiled (tv_library): the declarations are
// exported there and imported everywhere else. Both are default visibility on ELF, which
// keeps one type identity across libraries; a PE/COFF build needs the distinction.
#if defined(_WIN32)
#if defined(TVUTIL_BUILD)
#define TVUTIL_API __declspec(dllexport)
#else
#define TVUTIL_API __declspec(dllimport)
#endif
#else
#define TVUTIL_API __attribute__((visibility("default")))
#endif
