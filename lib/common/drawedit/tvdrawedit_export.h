// Export macro of tvdrawedit: the classes and functions that the display client and the
// constraint-geometry library link against, derive from and cast.
#pragma once

#define TVDRAWEDIT_API __attribute__((visibility("default")))
