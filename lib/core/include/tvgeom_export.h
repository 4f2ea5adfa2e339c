// Export macro of tvgeom: the public classes and functions that other libraries link against.
#pragma once

#define TVGEOM_API __attribute__((visibility("default")))
