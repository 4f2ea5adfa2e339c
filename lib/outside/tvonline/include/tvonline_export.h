// TVONLINE_API, the export macro of the online library stand-in.
#pragma once

// TVONLINE_BUILD is defined while tvonline itself is compiled (tv_library): the declarations are
// exported there and imported everywhere else. Both are default visibility on ELF, which
// keeps one type identity across libraries; a PE/COFF build needs the distinction.
#if defined(_WIN32)
#if defined(TVONLINE_BUILD)
#define TVONLINE_API __declspec(dllexport)
#else
#define TVONLINE_API __declspec(dllimport)
#endif
#else
#define TVONLINE_API __attribute__((visibility("default")))
#endif
