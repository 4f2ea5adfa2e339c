// Tests of TvVTune against the stand-in wrapper, which counts pause and resume calls. The
// wrapper is found through LD_LIBRARY_PATH, which the loader reads at start-up, so each
// case runs in a fresh process started with that path.
#include "tvvtune.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "exception.h"
#include "freshprocess.h"

namespace {

namespace fs = std::filesystem;

fs::path searchDir(const std::string& name) {
    return fs::path(TV_TEST_BINARY_DIR) / "tvvtune_test" / name;
}

// A fresh directory that the loader of the next fresh process searches.
void searchIn(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("LD_LIBRARY_PATH", dir.c_str(), 1);
}

void expectLoadFailure() {
    try {
        TvVTune profiler;
        ADD_FAILURE() << "loaded";
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is("Failed_loading_VTune_test_library"));
        EXPECT_EQ(e.getFile(0), "tvvtune");
    }
}

int calls(const fs::path& lib, const char* counter) {
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr) << "wrapper not loaded";
    if (handle == nullptr)
        return -1;
    auto count = reinterpret_cast<int (*)()>(dlsym(handle, counter));
    const int n = count != nullptr ? count() : -1;
    dlclose(handle);
    return n;
}

void missingThenInstalled(const fs::path& dir) {
    expectLoadFailure();
    fs::copy_file(TVVTUNE_STANDIN_PATH, dir / "libtvvtune.so");
    TvVTune profiler;
    profiler.vtunePause();
    profiler.vtuneResume();
    TvVTune copy = profiler;
    copy.vtunePause();
    TvVTune second;
    second.vtuneResume();
    EXPECT_EQ(calls(dir / "libtvvtune.so", "tvitt_pause_count"), 2);
    EXPECT_EQ(calls(dir / "libtvvtune.so", "tvitt_resume_count"), 2);
}

void unloadable(const fs::path& dir) {
    std::ofstream(dir / "libtvvtune.so") << "not a library";
    expectLoadFailure();
    expectLoadFailure();
}

TEST(TvVTune, MissingWrapperFailsAndIsTriedAgain) {
    const fs::path dir = searchDir("missing");
    searchIn(dir);
    IN_FRESH_PROCESS(missingThenInstalled(dir));
}

TEST(TvVTune, UnloadableWrapperFails) {
    const fs::path dir = searchDir("unloadable");
    searchIn(dir);
    IN_FRESH_PROCESS(unloadable(dir));
}

} // namespace
