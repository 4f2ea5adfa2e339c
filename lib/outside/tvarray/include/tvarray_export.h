// Export macro of the array library: its public classes and functions have default visibility.
#pragma once

// TVARRAY_BUILD is defined while tvarray itself is compiled (tv_library): the declarations are
// exported there and imported everywhere else. Both are default visibility on ELF, which
// keeps one type identity across libraries; a PE/COFF build needs the distinction.
#if defined(_WIN32)
#if defined(TVARRAY_BUILD)
#define TVARRAY_API __declspec(dllexport)
#else
#define TVARRAY_API __declspec(dllimport)
#endif
#else
#define TVARRAY_API __attribute__((visibility("default")))
#endif
