// The entry points of the WebM encoder library tvwebm, for callers that link it directly.
#pragma once

#include "webmrecord.h"

// TVWEBM_BUILD is defined while tvwebm itself is compiled (tv_library): the declarations are
// exported there and imported everywhere else. Both are default visibility on ELF, which
// keeps one type identity across libraries; a PE/COFF build needs the distinction.
#if defined(_WIN32)
#if defined(TVWEBM_BUILD)
#define TVWEBM_API __declspec(dllexport)
#else
#define TVWEBM_API __declspec(dllimport)
#endif
#else
#define TVWEBM_API __attribute__((visibility("default")))
#endif

extern "C" {

// Encodes the record's frames into a WebM file; 0 or one of the codes of WebmResult.
TVWEBM_API int export_webm_animation(WebmExportRecord* record);
// Sets a flag of the library; 2, as the library has none.
TVWEBM_API int set_webm_flag(int flag, int value);

}  // extern "C"
