// A shared library without "initLibrary", for the constraint-geometry loader's failure.
extern "C" __attribute__((visibility("default"))) int cghNoInitMarker() { return 1; }
