// Export macro of the render-data library: its public classes and functions have default visibility.
#pragma once

#define TVDATACARRIER_API __attribute__((visibility("default")))
