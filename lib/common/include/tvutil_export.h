// Export macro of tvutil: the public classes and functions that other libraries link against.
#pragma once

#define TVUTIL_API __attribute__((visibility("default")))
