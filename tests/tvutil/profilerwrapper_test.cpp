// Tests of TvVTune and TvIAdvisor against the stand-in wrappers, which count pause and
// resume calls. A wrapper is found through LD_LIBRARY_PATH, which the loader reads at
// start-up, so each case runs in a fresh process started with that path.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "exception.h"
#include "freshprocess.h"
#include "tviadvisor.h"
#include "tvvtune.h"

namespace {

namespace fs = std::filesystem;

// Gives the typed fixture one common shape for a profiler: its class, the library and source name,
// the key of a load failure, and static calls that hide the differing method names.
struct VTune {
    using Profiler = TvVTune;
    static constexpr const char* name = "tvvtune";
    static constexpr const char* failKey = "Failed_loading_VTune_test_library";
    static constexpr const char* standIn = TVVTUNE_STANDIN_PATH;
    static void pause(Profiler& p) { p.vtunePause(); }
    static void resume(Profiler& p) { p.vtuneResume(); }
};

struct IAdvisor {
    using Profiler = TvIAdvisor;
    static constexpr const char* name = "tviadvisor";
    static constexpr const char* failKey = "Failed_loading_IAdvisor_test_library";
    static constexpr const char* standIn = TVIADVISOR_STANDIN_PATH;
    static void pause(Profiler& p) { p.iadvisorPause(); }
    static void resume(Profiler& p) { p.iadvisorResume(); }
};

template <class W>
class ProfilerWrapper : public ::testing::Test {
protected:
    // A fresh directory that the loader of the next fresh process searches.
    static fs::path searchIn(const std::string& caseName) {
        // A wrapper copied here by an earlier run would make the missing case load successfully,
        // so the directory is emptied first.
        const fs::path dir = fs::path(TV_TEST_BINARY_DIR) / "profilerwrapper_test" / W::name / caseName;
        fs::remove_all(dir);
        fs::create_directories(dir);
        // This changes the environment of the running process, so it has to come before the fresh
        // process is started.
        setenv("LD_LIBRARY_PATH", dir.c_str(), 1);
        return dir;
    }

    static fs::path libraryIn(const fs::path& dir) { return dir / (std::string("lib") + W::name + ".so"); }

    static void expectLoadFailure() {
        try {
            // Construction is what loads the wrapper, so a failed load surfaces here as an
            // exception.
            typename W::Profiler profiler;
            ADD_FAILURE() << "loaded";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is(W::failKey));
            EXPECT_EQ(e.getFile(0), W::name);
        }
    }

    static int calls(const fs::path& lib, const char* counter) {
        // With RTLD_NOLOAD a handle comes back only if the library is already in the process, so
        // the check cannot load the wrapper itself. The handle still counts as a reference, hence
        // the dlclose below.
        void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr) << "wrapper not loaded";
        if (handle == nullptr)
            return -1;
        auto count = reinterpret_cast<int (*)()>(dlsym(handle, counter));
        // A missing counter gives -1, which cannot equal an expected count.
        const int n = count != nullptr ? count() : -1;
        dlclose(handle);
        return n;
    }

    static void missingThenInstalled(const fs::path& dir) {
        // The failure must come before the copy: the same process then loads the wrapper, which
        // shows that a failed attempt is not remembered.
        expectLoadFailure();
        fs::copy_file(W::standIn, libraryIn(dir));
        typename W::Profiler profiler;
        W::pause(profiler);
        W::resume(profiler);
        typename W::Profiler copy = profiler;
        W::pause(copy);
        typename W::Profiler second;
        W::resume(second);
        // The two pauses come from profiler and its copy, the two resumes from profiler and
        // second. All of them reach the counters of one loaded library.
        EXPECT_EQ(calls(libraryIn(dir), "tvitt_pause_count"), 2);
        EXPECT_EQ(calls(libraryIn(dir), "tvitt_resume_count"), 2);
    }

    static void unloadable(const fs::path& dir) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the load is tried.
        std::ofstream(libraryIn(dir)) << "not a library";
        expectLoadFailure();
        // The second attempt must fail the same way, so a first failure leaves nothing behind that
        // passes for a loaded wrapper.
        expectLoadFailure();
    }
};

using Wrappers = ::testing::Types<VTune, IAdvisor>;
TYPED_TEST_SUITE(ProfilerWrapper, Wrappers);

TYPED_TEST(ProfilerWrapper, MissingWrapperFailsAndIsTriedAgain) {
    const fs::path dir = TestFixture::searchIn("missing");
    IN_FRESH_PROCESS(TestFixture::missingThenInstalled(dir));
}

TYPED_TEST(ProfilerWrapper, UnloadableWrapperFails) {
    const fs::path dir = TestFixture::searchIn("unloadable");
    IN_FRESH_PROCESS(TestFixture::unloadable(dir));
}

} // namespace
