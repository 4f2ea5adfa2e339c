// Tests of the GraphicsMagick loader: load, environment, lock and diagnostics.
#include "magickcore.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "exception.h"
#include "imagepeer.h"

using qnbase::MagickCoreLoader;

// Needs a process in which nothing has loaded the library yet: an existing loader is handed out to
// later callers, so getMagickCore() would return it and FAIL() would be reached.
TEST(MagickCoreTest, NothingWorksBeforeTheLoad) {
    try {
        qnbase::getMagickCore();
        FAIL() << "no exception";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "The image library has not been initialized.");
        EXPECT_EQ(e.getFile(0), "magickcore");
    }
}

// A separator is added only when the folder doesn't end in one already, and a backslash counts as
// one as much as a slash does. An empty folder yields the bare file name; joining it blindly would
// give a path in the root directory.
TEST(MagickCoreTest, LibraryPathJoinsWithOneSeparator) {
    const std::string name = MagickCoreLoader::libraryName();
    EXPECT_EQ(name, "libGraphicsMagick-Q16.so.3");
    struct Case {
        const char* folder;
        std::string path;
    } cases[] = {
        {"lib/gm", "lib/gm/" + name},
        {"lib/gm/", "lib/gm/" + name},
        {"lib\\gm\\", "lib\\gm\\" + name},
        {"", name},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.folder);
        EXPECT_EQ(MagickCoreLoader::libraryPath(k.folder), k.path);
    }
}

TEST(MagickCoreTest, LoadsOnceSetsEnvironmentAndReports) {
    imagepeer::loadLibrary();
    EXPECT_STREQ(getenv("MAGICK_CONFIGURE_PATH"), TV_GRAPHICSMAGICK_DIR);
    EXPECT_STREQ(getenv("MAGICK_CODER_MODULE_PATH"), TV_GRAPHICSMAGICK_DIR);
    EXPECT_STREQ(getenv("MAGICK_FILTER_MODULE_PATH"), TV_GRAPHICSMAGICK_DIR);
    auto loader = qnbase::getMagickCore();
    EXPECT_EQ(loader->getLibraryPath(), std::string(TV_GRAPHICSMAGICK_DIR) + "/" + MagickCoreLoader::libraryName());

    // A second load with another folder still answers true but changes nothing: the environment
    // keeps the first folder and the loader stays the same object.
    EXPECT_TRUE(qnbase::loadGraphicsMagick("/nowhere"));
    EXPECT_STREQ(getenv("MAGICK_CONFIGURE_PATH"), TV_GRAPHICSMAGICK_DIR);
    EXPECT_EQ(qnbase::getMagickCore(), loader);

    // With LANG unset the last line of the report is the same on every machine, and it shows that
    // a missing variable is printed as an empty value.
    unsetenv("LANG");
    testing::internal::CaptureStderr();
    loader->reportEnvironment();
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(report, "GraphicMagick dynamic library Path : " + loader->getLibraryPath() +
                          "\nMAGICK_FILTER_MODULE_PATH : " TV_GRAPHICSMAGICK_DIR
                          "\nMAGICK_CODER_MODULE_PATH : " TV_GRAPHICSMAGICK_DIR
                          "\nMAGICK_CONFIGURE_PATH : " TV_GRAPHICSMAGICK_DIR "\nLANG : \n");
}

// Needs a process without an earlier load, because a repeated load returns true without trying its
// folder, and then neither message would be printed.
TEST(MagickCoreTest, AFolderWithoutTheLibraryFallsBackToTheBareName) {
    testing::internal::CaptureStderr();
    ASSERT_TRUE(qnbase::loadGraphicsMagick("/nonexistent/gm"));
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines, "Failed to load the image library with absolute path:/nonexistent/gm/" +
                         MagickCoreLoader::libraryName() + "\nTrying to load the image library with relative path\n");
    // The module path names the requested folder even though the library itself was found by its
    // bare name.
    EXPECT_STREQ(getenv("MAGICK_CODER_MODULE_PATH"), "/nonexistent/gm");
    auto core = qnbase::getMagickCore()->lock();
    EXPECT_NE(core->ReadImage, nullptr);
}

// Each of the four callers must get true, whether it did the load itself or found it done, so the
// sum is 4.
TEST(MagickCoreTest, ConcurrentFirstLoadsLoadOnce) {
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] { ok += qnbase::loadGraphicsMagick(TV_GRAPHICSMAGICK_DIR) ? 1 : 0; });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 4);
    EXPECT_NE(qnbase::getMagickCore(), nullptr);
}

TEST(MagickCoreTest, LocksSerialiseAndRefuseASecondHold) {
    imagepeer::loadLibrary();
    auto loader = qnbase::getMagickCore();
    auto held = loader->lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        auto mine = loader->lock();
        entered = true;
    });
    // Gives the other thread time to reach lock(). If it starts late the flag is still false, so a
    // slow machine can't make the next check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    try {
        // A second hold by the same thread is answered with an exception; waiting here would block
        // forever, since this thread is the one that has to release.
        loader->lock();
        ADD_FAILURE() << "second hold granted";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Tried recursive lock of mutex");
    }
    // The hold must go before the join: the other thread can't finish until it gets the lock.
    held.reset();
    other.join();
    EXPECT_TRUE(entered.load());
}
