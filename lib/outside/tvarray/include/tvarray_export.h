// Export macro of the array library: its public classes and functions have default visibility.
#pragma once

#define TVARRAY_API __attribute__((visibility("default")))
