// Tests of the stand-in extended mesh: the model lock between Xmesh and XModel holders, the
// refused second lock, the state that callers round-trip, and what the recorder sees.
#include "xmesh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "catchexception.h"
#include "postdata.h"
#include "runinfo.h"
#include "standinrecorder.h"

using namespace std::chrono_literals;

namespace {

// The tests call Xmesh, XEvalConst and TempDbsHandle directly and compare their answers with what
// was stored or scripted before. The calls are logged in one recorder shared by the whole process,
// which is why the fixture clears it around each test and why entry positions and object numbers
// can be checked. Lock tests take XmeshLock on the mesh or on its model, both leading to the same
// lock, and use atomic flags or counters to notice two threads inside at once. The evaluation race
// adds a latch to keep the lock held for as long as the test needs.
standin::StandInRecorder& rec() {
    return xmesh::standin::recorder();
}

// The reset before a test makes its first call entry 0 and its first object #1; the one after it
// drops scripts, failures and latches that would otherwise act on the next user of the shared
// recorder.
class XmeshTest : public ::testing::Test {
protected:
    void SetUp() override { rec().reset(); }
    void TearDown() override { rec().reset(); }
};

TEST_F(XmeshTest, LocksOnTheMeshAndOnItsModelExcludeEachOther) {
    Xmesh x;
    EXPECT_FALSE(x.isLocked());
    std::atomic<bool> inside{false};
    std::atomic<bool> overlap{false};
    auto hold = [&](bool viaModel) {
        for (int i = 0; i < 200; ++i) {
            auto body = [&] {
                // exchange() returns the old value, so true means the other thread is still
                // inside. The yield that follows gives that thread a chance to run while the flag
                // is set.
                if (inside.exchange(true)) overlap = true;
                std::this_thread::yield();
                inside = false;
            };
            // One thread always locks through the model and the other through the mesh, so an
            // overlap would show that the two ways lead to different locks.
            if (viaModel) {
                XmeshLock lock(x.getXModel());
                body();
            } else {
                XmeshLock lock(x);
                body();
            }
        }
    };
    std::thread a(hold, false);
    std::thread b(hold, true);
    a.join();
    b.join();
    EXPECT_FALSE(overlap);
    EXPECT_FALSE(x.isLocked());
}

TEST_F(XmeshTest, SecondLockByTheHolderIsRefusedAndOthersStillWait) {
    Xmesh x, y;
    // Held by pointer so that the lock can be dropped in the middle of the test, before the
    // waiting thread is joined.
    auto lock = std::make_unique<XmeshLock>(x);
    EXPECT_TRUE(x.isLocked());
    EXPECT_TRUE(x.getXModel().heldByThisThread());
    // Without the refusal the thread would wait for a lock that it holds itself. The lock is
    // already held through the mesh, and asking through the model is refused too.
    const qnbase::Exception e = expectException([&] { XmeshLock again(x.getXModel()); });
    EXPECT_EQ(e.getMessage(0), "Unsupported_xmesh_operation");
    EXPECT_EQ(e.getFile(0), "xmesh");
    // Another model locks freely; the refused lock released nothing.
    { XmeshLock other(y); }
    EXPECT_TRUE(x.isLocked());
    std::atomic<bool> got{false};
    std::thread t([&] {
        XmeshLock waits(x);
        got = true;
    });
    std::this_thread::sleep_for(20ms);
    // The pause only gives the thread time to reach the lock. However slow the machine is, the
    // flag cannot be set while this thread holds the lock, so the check never fails by timing
    // alone.
    EXPECT_FALSE(got);
    // Must come before join(), or both threads would wait for each other for ever.
    lock.reset();
    t.join();
    EXPECT_TRUE(got);
    EXPECT_FALSE(x.isLocked());
}

TEST_F(XmeshTest, TheLogTellsWhetherTheCallerHoldsTheLock) {
    Xmesh x;
    {
        XmeshLock lock(x);
        x.createSplineApproximation(*std::make_shared<qnbase::Prop>(), *std::make_shared<qnbase::Prop>());
    }
    (void)x.getNDofs(3, false);
    const auto e = rec().entries();
    // Exactly two entries: creating the mesh and taking or dropping its lock add none. The check
    // also guards the indexing below.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].op, "createSplineApproximation");
    EXPECT_TRUE(e[0].locked);
    EXPECT_EQ(e[1].op, "getNDofs");
    EXPECT_EQ(e[1].args, "3, false");
    EXPECT_FALSE(e[1].locked);
}

TEST_F(XmeshTest, GeometriesMeshesAndTagsRoundTrip) {
    Xmesh x;
    std::shared_ptr<Geom> geom;
    auto mesh = std::make_shared<Mesh>();
    x.addGeometry(2, geom, 1.5, mesh, true, {{"a"}}, {"b"}, {7, "g1"}, "s", {11, "m1"});
    // Geometry 5 gets a tag but no mesh or scale, and is still listed by getGeomNums() and
    // getGeomTagPairs() next to geometry 2.
    x.addUndefGeomTag(5, {9, "g2"});
    EXPECT_TRUE(x.existGeom(2));
    EXPECT_FALSE(x.existGeom(3));
    EXPECT_EQ(x.getGeomNums(), (Xmesh::IntVec{2, 5}));
    const auto tags = x.getGeomTagPairs();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].tag, "g1");
    EXPECT_EQ(tags[0].id, 7);
    EXPECT_EQ(tags[1].tag, "g2");
    EXPECT_EQ(tags[1].id, 9);
    EXPECT_DOUBLE_EQ(x.getGeometryScale(2), 1.5);
    EXPECT_TRUE(x.isParticleGeometry(2));
    auto second = std::make_shared<Mesh>();
    x.setMesh(2, second, {12, "m2"}, {1});
    Xmesh::MeshBasePtr out;
    x.getMesh(2, 1, out);
    EXPECT_EQ(out, second);
    // Geometry 2 now has two meshes: mesh 1 is the one set last, while getMeshGeom() still gives
    // the one passed to addGeometry().
    x.getMeshGeom(2, out);
    EXPECT_EQ(out, mesh);
    // An unknown geometry is no error. The output still holds a mesh from the call before, so the
    // null check shows that it is cleared and not just left alone.
    x.getMesh(4, 0, out);
    EXPECT_EQ(out, nullptr);
    const auto used = x.getUsedMeshes(2);
    ASSERT_EQ(used->size(), 2u);
    EXPECT_EQ((*used)[1].tag, "m2");
    x.setGeomMap({3, 1});
    EXPECT_EQ(x.getGeomMap(), (Xmesh::IntVec{3, 1}));
    // The null geometry takes no number, so the mesh is #1. Tags are written name first although
    // they are built id first. 1.5 is 1.5 * 2^0: exponent field 1023 = 0x3FF, fraction 0.5 gives
    // digit 8, hence 0x3FF8000000000000.
    EXPECT_EQ(rec().entries()[0].args,
              R"(2, null, 1.5=0x3FF8000000000000, #1, true, [["a"]], ["b"], tag("g1", 7), "s", tag("m1", 11))");
}

TEST_F(XmeshTest, SpecificationsFieldsAndSettingsRoundTrip) {
    Xmesh x;
    Xmesh::StrVec init{"i0", "i1"};
    EXPECT_EQ(x.addElemInit(init), (Xmesh::IntVec{0, 1}));
    // Specifications for reinitialization go on the same list as the initial ones, so after
    // indices 0 and 1 this one gets 2. The element specifications below have a list of their own
    // that starts at 0 again.
    EXPECT_EQ(x.addElemReinit({"i2"}, {}, 0), (Xmesh::IntVec{2}));
    EXPECT_EQ(x.addElems({"e0"}), (Xmesh::IntVec{0}));
    EXPECT_EQ(x.addElems({"e1", "e2"}), (Xmesh::IntVec{1, 2}));
    // Replaces by index in place: entry 2 changes from "e2" to "E2", and the others keep their
    // positions.
    x.replaceElems({"E2"}, {2});
    EXPECT_EQ(x.getElemInitSpecs(), (Xmesh::StrVec{"i0", "i1", "i2"}));
    EXPECT_EQ(x.getElemSpecs(), (Xmesh::StrVec{"e0", "e1", "E2"}));
    x.setFieldNames({"u", "v"});
    x.setFieldCompNames({{"u"}, {"v1", "v2"}});
    x.setFieldCompNamesInternal({{"U"}});
    EXPECT_EQ(x.getFieldNames(), (Xmesh::StrVec{"u", "v"}));
    EXPECT_EQ(x.getFieldCompNames(), (Xmesh::StrVecVec{{"u"}, {"v1", "v2"}}));
    EXPECT_EQ(x.getFieldCompNamesInternal(), (Xmesh::StrVecVec{{"U"}}));
    x.setMCaseTags({"mc"});
    EXPECT_EQ(x.getMCaseTags(), (Xmesh::StrVec{"mc"}));
    x.setResidMCase(1, 4);
    EXPECT_EQ(x.getResidMCase(1), 4);
    // A number that was never set gives 0 and not an error.
    EXPECT_EQ(x.getResidMCase(2), 0);
    x.setDofVersion(6);
    EXPECT_EQ(x.getDofVersion(), 6);
    x.setModelTag("model1");
    EXPECT_EQ(x.getModelTag(), "model1");
}

TEST_F(XmeshTest, TemporaryDatabasesWarningsAndIdentifiers) {
    Xmesh x, y;
    const int a = x.createTempDatabase();
    const int b = x.createTempDatabase();
    EXPECT_NE(a, b);
    x.disposeTempDatabase(a);
    // A handle can be disposed of once, and only by the mesh that created it: a is already gone,
    // and b belongs to x, so y refuses it.
    EXPECT_EQ(expectException([&] { x.disposeTempDatabase(a); }).getMessage(0), "Internal_error_xmesh_processing");
    EXPECT_EQ(expectException([&] { y.disposeTempDatabase(b); }).getMessage(0), "Internal_error_xmesh_processing");
    EXPECT_TRUE(x.getWarnings(false).empty());
    x.addWarning("w\xE9");
    EXPECT_EQ(x.getWarnings(false), (Xmesh::StrVec{"w\xE9"}));
    x.clearWarnings(false);
    EXPECT_TRUE(x.getWarnings(false).empty());
    // The identifier is larger than 2^32, so a caller that cut it down to 32 bits would lose part
    // of it.
    EXPECT_GT(x.getInstanceId(), std::int64_t{1} << 32);
    EXPECT_NE(x.getInstanceId(), y.getInstanceId());
    // The counters are shared by all handles of the process and never start from a known value
    // here, so only the differences are checked.
    const int made = TempDbsHandle::constructions();
    const int gone = TempDbsHandle::destructions();
    { TempDbsHandle h(x); }
    EXPECT_EQ(TempDbsHandle::constructions(), made + 1);
    EXPECT_EQ(TempDbsHandle::destructions(), gone + 1);
}

TEST_F(XmeshTest, ScriptedResultsReplaceTheRealAnswer) {
    Xmesh x;
    // The scripted type must match the type of the result, hence the explicit std::uint64_t. The
    // value 2^63 also does not fit a signed 64-bit integer.
    rec().script("getSizeInMemory", std::uint64_t{1} << 63);
    rec().script("getDofVersion", 3);
    rec().script("xFindDofNames", Xmesh::StrVec{"px", "py"});
    EXPECT_EQ(x.getSizeInMemory(), std::uint64_t{1} << 63);
    EXPECT_EQ(x.getDofVersion(), 3);
    // The scripted 3 was used up by the call before, so the mesh answers with its own value again.
    EXPECT_EQ(x.getDofVersion(), 0);
    EXPECT_EQ(x.xFindDofNames(Xmesh::Dof_ParticlePos), (Xmesh::StrVec{"px", "py"}));
    EXPECT_EQ(rec().entries().back().args, "4");
    // Filled beforehand to show that the scripted list replaces the old pairs and is not added to
    // them.
    Xmesh::IntPairVec pairs{{9, 9}};
    Xmesh::IntVec list{1};
    rec().script("decomposeEdgesToChains", Xmesh::IntPairVec{{1, 2}, {3, 4}});
    Xmesh::decomposeEdgesToChains(pairs, list, {5}, {6}, true);
    EXPECT_EQ(pairs, (Xmesh::IntPairVec{{1, 2}, {3, 4}}));
    // No initRun() is called on this run information, and that is what the entry's runnable flag
    // reports as false.
    qnutil::RunInfo info;
    auto prop = std::make_shared<qnbase::Prop>();
    (void)x.getDeformedMesh(info, prop);
    EXPECT_FALSE(rec().entries().back().runnable);
}

TEST_F(XmeshTest, EvaluatorHoldsItsMeshAndParentAndCountsRevisions) {
    auto x = std::make_shared<Xmesh>();
    auto parent = std::make_shared<XEvalConst>(x, nullptr, "p");
    // The start value is read when an evaluator is created: ev begins at -5 and keeps it although
    // the shared start is put back to 0 right after.
    XEvalConst::setRevisionStart(-5);
    XEvalConst ev(x, parent, "child");
    XEvalConst::setRevisionStart(0);
    EXPECT_EQ(ev.xmesh(), x);
    EXPECT_EQ(ev.parent(), parent);
    EXPECT_EQ(ev.getRevision(), -5);
    ev.addErrorFunction("a", "b");
    XEvalConst::StrVecVec out{{"old"}};
    rec().script("addParameter", XEvalConst::StrVecVec{{"p", "q"}, {}});
    ev.addParameter("n", "1", out);
    EXPECT_EQ(out, (XEvalConst::StrVecVec{{"p", "q"}, {}}));
    rec().fail("removeParameter", standin::StandInRecorder::Failure::Exception, "Key");
    EXPECT_THROW(ev.removeParameter("n"), qnbase::Exception);
    // Two changes went through, addErrorFunction and addParameter, so -5 + 2 = -3. The
    // removeParameter that threw is not counted.
    EXPECT_EQ(ev.getRevision(), -3);
}

// Eight threads make calls on one extended mesh while taking and dropping its lock.
using XmeshRace = XmeshTest;

TEST_F(XmeshRace, EightThreadsCallAndLock) {
    Xmesh x;
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> pool;
    for (int i = 0; i < 8; ++i) {
        pool.emplace_back([&, i] {
            for (int k = 0; k < 500; ++k) {
                // These calls are made without the lock on purpose, so they run at the same time
                // as another thread's work under it.
                x.setModelTag("t" + std::to_string(i));
                (void)x.getNDofs(k, false);
                (void)x.isLocked();
                if (k % 3 == i % 3) {
                    // Odd threads lock the mesh and even ones its model, each on every third pass.
                    std::unique_ptr<XmeshLock> lock = i % 2 ? std::make_unique<XmeshLock>(x) : std::make_unique<XmeshLock>(x.getXModel());
                    if (inside.fetch_add(1) != 0) overlap = true;
                    x.createSplineApproximation(*std::make_shared<qnbase::Prop>(), *std::make_shared<qnbase::Prop>());
                    // Must happen while the lock is still held. The lock is dropped at the end of
                    // this block; counting down later could make the next holder see an overlap
                    // that is none.
                    inside.fetch_sub(1);
                }
            }
        });
    }
    for (auto& t : pool) t.join();
    EXPECT_FALSE(overlap);
    for (const auto& e : rec().entries()) {
        if (e.op == "createSplineApproximation") {
            EXPECT_TRUE(e.locked);
        }
    }
}

// The evaluations as their Java methods run them: each under the model lock, with run
// information of its own (started, or made for the call). A latched postEval holds the lock
// while six threads wait to evaluate; once it is released they take the lock in turn.
using XmeshEvalRace = XmeshTest;

// Keeps the log's order but only operations whose name starts with "post", so that other logged
// calls cannot disturb the counts.
std::vector<standin::StandInRecorder::Entry> evaluations() {
    std::vector<standin::StandInRecorder::Entry> out;
    for (auto& e : rec().entries()) {
        if (e.op.starts_with("post")) out.push_back(std::move(e));
    }
    return out;
}

TEST_F(XmeshEvalRace, EvaluationsFromSeveralThreadsTakeTheLockInTurn) {
    Xmesh x;
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    // Both counter steps lie within the life of the lock, so a count other than 0 on entry means
    // that two threads hold it together.
    const auto underLock = [&](auto&& op) {
        XmeshLock lock(x);
        if (inside.fetch_add(1) != 0) overlap = true;
        op();
        inside.fetch_sub(1);
    };
    rec().latch("postEval");
    std::thread first([&] {
        qnutil::RunInfo info;
        info.initRun(nullptr, nullptr, false, false);
        qnbase::PropPtr p = std::make_shared<qnbase::Prop>();
        underLock([&] { x.postEval({"u"}, p, std::make_shared<PostData>(), info); });
    });
    ASSERT_TRUE(rec().waitLatched("postEval", 1, 10s));
    EXPECT_TRUE(x.isLocked());

    constexpr int threads = 6, calls = 100;
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&, i] {
            qnutil::RunInfo info;
            if (i % 2) info.initRun(nullptr, nullptr, false, false);
            qnbase::PropPtr p = std::make_shared<qnbase::Prop>(), q = std::make_shared<qnbase::Prop>();
            auto data = std::make_shared<PostData>();
            const Xmesh::StrVec e{"u", "v^2"};
            for (int k = 0; k < calls; ++k) {
                underLock([&] {
                    // Each thread goes through all six cases but starts at a different one: thread
                    // 2 begins with case 2 and reaches case 0 at k = 4.
                    switch ((i + k) % 6) {
                        case 0: x.postCoord(p, q); break;
                        case 1: x.postEval(e, p, data, info); break;
                        case 2: x.postInt(e, p, q, info); break;
                        case 3: x.postSum(e, p, q, info); break;
                        case 4: {
                            Xmesh::DoubleVec a(2), b, c(1);
                            x.postMinMax(e, {}, p, a, b, c, info);
                            break;
                        }
                        default: x.postParticlePlot(p, data, info); break;
                    }
                });
            }
        });
    }
    std::this_thread::sleep_for(20ms);
    // The latched call was logged before it began to wait. The other threads stop at the lock,
    // ahead of their operation, and so have logged nothing yet.
    EXPECT_EQ(evaluations().size(), 1u);
    // Also disarms the latch, so the later postEval calls of the pool run straight through.
    rec().release("postEval");
    first.join();
    for (auto& t : pool) t.join();
    EXPECT_FALSE(overlap);
    EXPECT_FALSE(x.isLocked());
    const auto entries = evaluations();
    // One latched call plus 6 * 100 from the pool makes 601.
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(1 + threads * calls));
    EXPECT_EQ(entries.front().op, "postEval");
    for (const auto& entry : entries) EXPECT_TRUE(entry.locked) << entry.op;
}

}  // namespace

namespace {

// The first extended mesh registers the assembly option checks: defaults for the names
// checked with a default, "domwise" lists passed unchanged, "mcase" an int or a list of ints.
TEST_F(XmeshTest, AssemblyOptionChecksAreRegisteredOnce) {
    Xmesh first;
    // Creating the mesh has already registered the checks; registering them again must do no harm.
    xmesh::standin::registerOptionChecks();
    qnbase::Prop options;
    for (const char* name : {"assemtol", "blocksize", "cachepattern", "complexfun", "complex", "gmap", "hashsize",
                             "matherr", "assempara", "solcomp"}) {
        SCOPED_TRACE(name);
        // None of these options was set, so got() can be true afterwards only because the check
        // stored a default.
        options.check(name, true);
        EXPECT_TRUE(options.got(name));
    }
    options.init("domwise", qnbase::VecStr{"on", "On"});
    options.check("domwise", false);
    EXPECT_EQ(options.getVectorString("domwise"), (qnbase::VecStr{"on", "On"}));
    options.init("mcase", 3);
    options.check("mcase", false);
    // Checked without a default, an option that was not set stays absent.
    options.check("mcasesrc", false);
    EXPECT_FALSE(options.got("mcasesrc"));
    // Comes last because the options set above must have gone through their checks first.
    options.assertChecked();
}

}  // namespace
