// Tests of the recorded result-data operations (PostDataNum, PostDataTransformation, ...):
// scripted output lists, what grid leaves in its arguments, interpolate's latch and cancel.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "exception.h"
#include "postdatanum.h"
#include "postdatatransformation.h"
#include "runinfo.h"
#include "standinrecorder.h"

namespace {

::standin::StandInRecorder& rec() { return qnpost::standin::recorder(); }

}  // namespace

// The recorder is shared by the tests, so it is reset at both ends; the count of three entries
// below relies on a log that starts empty.
TEST(PostDataNum, OutputListIsScriptedAndEmptyByDefault) {
    rec().reset();
    PostData data;
    PostData::DoubleVec out{9.0};
    // out starts as {9.0}, so the empty result shows that an unscripted call clears the caller's
    // vector instead of leaving it as it was.
    PostDataNum::integrate(data, {1, 2}, true, out);
    EXPECT_TRUE(out.empty());
    rec().script("integrate", PostData::DoubleVec{1.5, -2});
    PostDataNum::integrate(data, {}, false, out);
    EXPECT_EQ(out, (PostData::DoubleVec{1.5, -2}));
    PostDataNum::accumulate(data, {nullptr}, {0.5}, {true, false, true}, false);
    const auto log = rec().entries();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].args, "#1, [1, 2], true");
    EXPECT_EQ(log[2].op, "accumulate");
    EXPECT_EQ(log[2].args, "#1, [null], [0.5=0x3FE0000000000000], [true, false, true], false");
    rec().reset();
}

TEST(PostDataTransformation, GridAppendsToItsArguments) {
    rec().reset();
    PostData ws;
    Array<int, 1> ia(1);
    ia(0) = 4;
    PostData::Rows rows{{1.0}};
    // grid adds the value 3 to both arguments: ia grows from [4] to [4, 3] and rows gains {3.0}.
    // The logged arguments still show [4] and one row, so they are taken before the append.
    PostDataTransformation::grid(ws, Array<double, 1>(), Array<double, 1>(), 3, ia, rows);
    ASSERT_EQ(ia.extent(0), 2u);
    EXPECT_EQ(ia(1), 3);
    EXPECT_EQ(rows, (PostData::Rows{{1.0}, {3.0}}));
    EXPECT_EQ(rec().entries().at(0).args, "#1, [], [], 3, [4], [[1=0x3FF0000000000000]]");
    rec().reset();
}

TEST(PostDataTransformation, InterpolateLatchedEndsWithCancel) {
    rec().reset();
    rec().latch("interpolate");
    PostData ws, source;
    qnutil::RunInfo run;
    std::string key;
    std::thread worker([&] {
        try {
            PostDataTransformation::interpolate(ws, source, run);
        } catch (const qnbase::Exception& e) {
            key = e.getMessage(0);
        }
    });
    // Cancel is stored only after the worker has reached the latch, so it meets a call that is
    // already under way.
    ASSERT_TRUE(rec().waitLatched("interpolate", 1, std::chrono::seconds(5)));
    run.adrCancel()->store(1);
    // The worker writes key, so it is read only after the join.
    worker.join();
    EXPECT_EQ(key, "<CANCEL>");
    rec().reset();
}
