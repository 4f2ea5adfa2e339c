// The entry points of the WebM encoder library tvwebm, for callers that link it directly.
#pragma once

#include "webmrecord.h"

extern "C" {

// Encodes the record's frames into a WebM file; 0 or one of the codes of WebmResult.
__attribute__((visibility("default"))) int export_webm_animation(WebmExportRecord* record);
// Sets a flag of the library; 2, as the library has none.
__attribute__((visibility("default"))) int set_webm_flag(int flag, int value);

}  // extern "C"
