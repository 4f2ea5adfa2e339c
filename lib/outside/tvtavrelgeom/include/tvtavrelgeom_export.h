// Export macro of the tvtavrelgeom stand-in.
#pragma once

#define TVTAVRELGEOM_API __attribute__((visibility("default")))
