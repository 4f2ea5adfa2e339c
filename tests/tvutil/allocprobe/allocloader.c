/* Loads the C++ runtime privately and then a library of ours privately, as a foreign host
   (a Java VM) may: the runtime's code then binds its own operator new and delete. */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: allocloader LIBRARY\n");
        return 2;
    }
    void* runtime = dlopen("libstdc++.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!runtime) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    void* probe = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!probe) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    int (*run)(void) = (int (*)(void))dlsym(probe, "allocProbeRun");
    if (!run) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    int status = run();
    printf("done=%d\n", status);
    return status;
}
