// Test helpers of tvdrawedit: a point-recording collector, a manager with a free-drawing
// implementation, a small feature that draws one polyline object, and a symbol and a part.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "catchexception.h"

#include "desymboldata.h"
#include "desymboldataangle.h"
#include "desymboldatacircle.h"
#include "desymboldatadistance.h"
#include "desymboldataequaldistance.h"
#include "desymboldataequalradius.h"
#include "desymboldataradius.h"
#include "desymboldatasimpleconstraint.h"
#include "desymboldatatotaledgelength.h"
#include "ideoperationadvisor.h"
#include "idraweditchangelistener.h"
#include "desymbolpart.h"
#include "draweditmanager.h"
#include "freedeedge.h"
#include "freedraweditfeature.h"
#include "freedraweditmanager.h"
#include "idraweditmanagerfactory.h"
#include "serializable.h"
#include "serialstream.h"
#include "snapclient.h"
#include "symbolhost.h"
#include "snapmanager.h"

namespace detest {

// Runs /usr/bin/python3 on oracles/<script> with a file holding input; returns what it prints
// (empty when the run failed).
inline std::string pyText(const std::string& script, const std::string& input) {
    char path[] = "/tmp/tvdeoracleXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    close(fd);
    {
        std::ofstream f(path);
        f << input;
    }
    const std::string cmd = std::string("/usr/bin/python3 ") + TV_TEST_DATA_DIR + "/../oracles/" + script + " " + path;
    std::string text;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t got;
        while ((got = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, got);
        if (pclose(p) != 0) text.clear();
    }
    unlink(path);
    return text;
}

class PointCollector : public DERenderVerticesCollector {
public:
    std::vector<qnvec::DVec2> points;

private:
    void pushImpl(float x, float y) override { points.emplace_back(x, y); }
};

// A free-drawing manager on a facade of its own.
struct Managers {
    DrawEditManager facade;
    FreeDrawEditManager impl{facade};
};

// Exposes the changed-entity list of the free-drawing implementation.
struct ChangedList : FreeDrawEditManager {
    using FreeDrawEditManager::getChangedEntities;
};
inline const qnvec::Vector<DESketchPart*>& changedOf(FreeDrawEditManager& m) {
    return static_cast<ChangedList&>(m).getChangedEntities();
}

// A closed or open polyline with optional auxiliary centre: property block = the list of
// point indices to use (int list) and the points (count, then x y doubles). One render object
// from the first object id; a polyline of n points has n - 1 primary edges and one auxiliary
// edge from the first point to the last.
class PolylineFeature : public FreeDrawEditFeature {
public:
    using FreeDrawEditFeature::FreeDrawEditFeature;

    std::vector<qnvec::DVec2> points;
    std::vector<qnvec::DVec2> snapshot;
    qnvec::Vector<int> tags;
    // Bytes that getPropertiesStreamSize reports beyond what getProperties writes (a faulty
    // shape when not 0).
    int reportedExtra = 0;

    void getProperties(OSerialBinaryByteStream& os) override {
        writeIntList(os, tags);
        os << static_cast<int>(points.size());
        for (const auto& p : points) os << p.x << p.y;
    }
    std::uint64_t getPropertiesStreamSize() const override {
        return 4 + 4 * tags.size() + 4 + 16 * points.size() + reportedExtra;
    }
    void setProperties(ISerialBinaryByteStream& is) override {
        readIntList(is, tags);
        const int n = readCount(is, 16);
        points.assign(static_cast<std::size_t>(n), {});
        for (auto& p : points) is >> p.x >> p.y;
    }
    void setPropertiesPreTransformation() override { snapshot = points; }
    void restorePropertiesPreTransformation() override { points = snapshot; }
    void createObjects(const qnvec::Vector<int>& ids) override {
        const int id = objectIdAt(ids, 0);
        if (id == 0) {
            objectList().resize(1);
            return;
        }
        FreeDERenderObject& o = appendObject(id);
        const int n = static_cast<int>(points.size());
        for (int i = 0; i < n; ++i) o.createDrawVertex(i, false, true, true);
        for (int i = 0; i + 1 < n; ++i) o.createDrawEdge(i, false, true, true);
        if (n > 1) o.createDrawEdge(n - 1, true, true, true);
    }
    void updateObjects() override {
        FreeDERenderObject* o = getObjectByIndex(0);
        if (!o) return;
        const int n = static_cast<int>(points.size());
        for (int i = 0; i < n; ++i) o->setVertexData(i, points[i]);
        for (int i = 0; i + 1 < n; ++i) o->setDataForStraightEdge(i, i, i + 1);
        if (n > 1) o->setDataForStraightEdge(n - 1, 0, n - 1);
    }
    void updateFeatureProps() override {}
    void dragEntity(int, const DEEntity* e, const qnvec::DVec2& pos, const qnvec::DVec2&, bool, bool) override {
        if (e->getEntityType() == VertexPart) points[e->getEntityId()] = pos;
    }
    void addEntitiesToMove(int, const qnvec::Vector<int>&, const qnvec::Vector<int>&, MoveState& m) override {
        m.getEntry(this).objectIndices.push_back(0);
    }
    void moveObject(int, const qnvec::DVec2& offset) override {
        for (std::size_t i = 0; i < points.size(); ++i) points[i] = snapshot[i] + offset;
    }
    bool allowSnapping(const DEEntity*, bool, bool) override { return true; }
};

// The manager's creation sequence on one feature: properties, objects, geometry, box.
inline void buildFeature(FreeDrawEditFeature& f, const std::vector<unsigned char>& block,
                         const qnvec::Vector<int>& ids) {
    ISerialBinaryByteStream is(block.data(), static_cast<int>(block.size()));
    f.setProperties(is);
    f.createObjects(ids);
    f.updateObjects();
    f.updateBoundingBox();
}

// Both coordinates within tol.
inline void expectPoint(const qnvec::DVec2& got, const qnvec::DVec2& want, double tol = 0) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

// Little-endian bytes of ints and doubles, packed by hand to check block offsets.
struct Packed {
    std::vector<unsigned char> bytes;
    Packed& i(std::int32_t v) { return raw(&v, 4); }
    Packed& d(double v) { return raw(&v, 8); }
    Packed& raw(const void* p, std::size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), c, c + n);
        return *this;
    }
};

// The bytes that Python's struct packs for a little-endian format ('i' and 'd' codes, counts
// allowed) and the values in order; empty when python3 failed.
inline std::vector<unsigned char> pyStruct(const std::string& format, const std::vector<double>& values) {
    std::string input = format;
    for (double v : values) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        input += ' ';
        input.append(buf, r.ptr);
    }
    const std::string hex = pyText("structpack.py", input);
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The block the feature reports, as getProperties writes it.
inline std::vector<unsigned char> blockOf(FreeDrawEditFeature& f) {
    const auto out = f.writePropertyBlock();
    return {out.begin(), out.end()};
}

// Edge id (edge set) or vertex id of a render object, as a drag names it.
inline const DEEntity* part(FreeDERenderObject* o, bool edge, int id) {
    return edge ? static_cast<const DEEntity*>(&o->getDrawEdge(id)) : &o->getDrawVertex(id);
}

// Every proper prefix of a block fails to read with "Error_reading_file".
template <class Shape>
void expectPrefixesFail(const std::vector<unsigned char>& block) {
    for (std::size_t n = 0; n < block.size(); ++n) {
        SCOPED_TRACE(n);
        Managers m;
        Shape f(m.impl, 1);
        ISerialBinaryByteStream is(block.data(), static_cast<int>(n));
        EXPECT_EQ(catchException([&] { f.setProperties(is); }).getMessage(0), "Error_reading_file");
    }
}

// An edge selection of edge partId of objectId.
inline DrawEditManager::EntitySelection edgeSelection(int objectId, int partId) {
    return {1, objectId, partId, qnvec::DVec2()};
}

// A shape read from `good` and then from `bad`: the second read fails with
// "Error_reading_file", whose one parameter is ("Count", count) when a count is given.
inline void expectRereadFails(FreeDrawEditFeature& f, const std::vector<unsigned char>& good,
                              const std::vector<unsigned char>& bad, const char* count) {
    ISerialBinaryByteStream first(good.data(), static_cast<int>(good.size()));
    f.setProperties(first);
    ISerialBinaryByteStream is(bad.data(), static_cast<int>(bad.size()));
    const qnbase::Exception e = catchException([&] { f.setProperties(is); });
    EXPECT_EQ(e.getMessage(0), "Error_reading_file");
    if (count == nullptr) return;
    ASSERT_EQ(e.nParams(0), 1);
    EXPECT_EQ(e.getParamFirst(0, 0), "Count");
    EXPECT_EQ(e.getParamSecond(0, 0), count);
}

// A symbol of a given type with no parts, and a part of a given type on it.
class TestSymbol : public DESymbolData {
public:
    TestSymbol(DESymbolDataUtil::DESymbolType type, int id) : DESymbolData(type, id) {}
    std::shared_ptr<DESymbolData> duplicate() const override { return std::make_shared<TestSymbol>(*this); }
    void createParts(const DrawEditManager&) override { syncPickable(); }
    using DESymbolData::assign;
    using DESymbolData::syncPickable;
    void addPart(std::shared_ptr<DESymbolPart> part) {
        resizeParts(getNumberOfParts() + 1);
        partEntry(getNumberOfParts() - 1) = std::move(part);
    }
};

class TestSymbolPart : public DESymbolPart {
public:
    using DESymbolPart::DESymbolPart;
    DEBoundingBox calcBoundingBox(const PlaneScreenMap&) const override { return {0, 1, 0, 1}; }
};

// One notification as a recording listener saw it.
struct Notification {
    int type;
    const DEEntity* entity;
    int marking;  // -1 without data
};

// Records every notification; its mask is set by the test.
class RecordingListener : public IDrawEditChangeListener {
public:
    explicit RecordingListener(int mask = -1) : mask(mask) {}
    int mask;
    std::vector<Notification> calls;

    int count(int type) const {
        int n = 0;
        for (const auto& c : calls) n += c.type == type;
        return n;
    }
    int getEntityTypeMask() override { return mask; }
    void entityChangeType0(const DEEntity* e, const DEEntityChangeData* d) override { note(0, e, d); }
    void entityChangeType1(const DEEntity* e, const DEEntityChangeData* d) override { note(1, e, d); }
    void entityModified(const DEEntity* e, const DEEntityChangeData* d) override { note(2, e, d); }
    void entityMarkingChanged(const DEEntity* e, const DEEntityChangeData* d) override { note(3, e, d); }
    void allEntitiesChanged(const DEEntityChangeData* d) override { note(4, nullptr, d); }

private:
    void note(int type, const DEEntity* e, const DEEntityChangeData* d) {
        calls.push_back({type, e, d ? d->marking : -1});
    }
};

// Records the names of the advisor calls; it has no snap manager.
class RecordingAdvisor : public IDEOperationAdvisor {
public:
    int selectableTypes = -1;
    std::vector<std::string> calls;

    int getSelectableEntityTypes() override { return note("getSelectableEntityTypes"), selectableTypes; }
    void reserved2() override { note("reserved2"); }
    void requestRedraw(bool) override { note("requestRedraw"); }
    void setCursor(int) override { note("setCursor"); }
    void operationCompleted() override { note("operationCompleted"); }
    void operationCompletedAtStart() override { note("operationCompletedAtStart"); }
    void reserved7() override { note("reserved7"); }
    void sendChanges(std::shared_ptr<qnutil::DrawEditManagerUpdateData>) override { note("sendChanges"); }
    void handleRequest(const DEAdvisorRequest&) override { note("handleRequest"); }
    void selectionChanged(const DrawEditManager&) override { note("selectionChanged"); }
    void setMouseCapture(bool) override { note("setMouseCapture"); }
    void reserved12() override { note("reserved12"); }
    void reserved13() override { note("reserved13"); }
    void setSnappingActive(bool) override { note("setSnappingActive"); }
    SnapManager& getSnapManager() override { throw std::logic_error("no snap manager in this test"); }
    void snapPosition(qnvec::DVec2&, bool, bool) override { note("snapPosition"); }
    void snappingFinished() override { note("snappingFinished"); }
    void reserved18() override { note("reserved18"); }
    void setFilletPreview(const qnvec::Vector<qnvec::DVec2>&, const qnvec::Vector<double>&,
                          const qnvec::Vector<qnvec::DVec2>&, const qnvec::Vector<qnvec::DVec2>&) override {
        note("setFilletPreview");
    }

private:
    void note(const char* name) { calls.emplace_back(name); }
};

// A screen map of one scale everywhere.
class FixedScaleMap : public PlaneScreenMap {
public:
    explicit FixedScaleMap(float scale) : scale_(scale) {}
    float worldToScreenFactor(float, float) const override { return scale_; }

private:
    float scale_;
};

// A selection difference of the Selected mark on parts of one object (part kind 0 vertices, 1
// edges).
inline SelectionDEMUpdateData selectionDiff(int revision, int sequence, int objectId, int partKind,
                                            const qnvec::Vector<int>& marked, const qnvec::Vector<int>& unmarked = {}) {
    SelectionDEMUpdateData d(revision);
    d.sequence = sequence;
    d.objectId = objectId;
    d.partKind = partKind;
    d.marking = Selected;
    d.markedPartIds = marked;
    d.unmarkedPartIds = unmarked;
    return d;
}

// Builds free-drawing records feature by feature.
struct RecordBuilder {
    FreeDEMUpdateData::VisibleObjectMap visible;
    FreeDEMUpdateData::FeatureByteMap bytes;
    std::map<int, qnvec::Vector<qnutil::FreeDrawEditGenericRep>> generic;

    // A generic feature with one object per (id, representation).
    RecordBuilder& addGeneric(int featureId, const std::vector<std::pair<int, qnutil::FreeDrawEditGenericRep>>& objects) {
        for (const auto& [id, rep] : objects) {
            visible[featureId].push_back(id);
            generic[featureId].push_back(rep);
        }
        return *this;
    }
    RecordBuilder& addBytes(int featureId, const std::vector<int>& objectIds, const std::vector<unsigned char>& block) {
        visible[featureId].assign(objectIds.begin(), objectIds.end());
        bytes[featureId].assign(block.begin(), block.end());
        return *this;
    }
    std::shared_ptr<FreeDEMUpdateData> build(int revision) const {
        auto d = std::make_shared<FreeDEMUpdateData>(revision);
        d->generateFreeUpdateData(visible, bytes);
        for (const auto& [featureId, reps] : generic) {
            d->setGenericRepVecSize(featureId, static_cast<int>(reps.size()));
            for (std::size_t i = 0; i < reps.size(); ++i) *d->getNewRep(featureId, static_cast<int>(i)) = reps[i];
        }
        return d;
    }
};

// A generic feature 10 with two polylines: object 1 (0,0)-(1,0)-(1,1) and object 3 (5,5)-(6,5).
inline std::shared_ptr<FreeDEMUpdateData> twoPolylines(int revision) {
    return RecordBuilder()
        .addGeneric(10, {{1, polylineRep({{0, 0}, {1, 0}, {1, 1}})}, {3, polylineRep({{5, 5}, {6, 5}})}})
        .build(revision);
}

// One symbol of a constraint-geometry record of the stand-in.
struct CGSymbol {
    int featureId = -1;
    int index = -1;
    qnvec::Vector<DrawEditManager::EntitySelection> selections;
    std::shared_ptr<DESymbolData> symbol;
};

// A segment, an arc (counter-clockwise from angle a0 to a1) and a lone vertex as generic
// representations.
inline qnutil::FreeDrawEditGenericRep segmentRep(const qnvec::DVec2& a, const qnvec::DVec2& b) {
    return polylineRep({a, b});
}
inline qnutil::FreeDrawEditGenericRep arcRep(const qnvec::DVec2& c, double r, double a0, double a1) {
    qnutil::FreeDrawEditGenericRep rep;
    rep.numVertices = 2;
    rep.vertexCoords = {c + qnvec::DVec2(std::cos(a0), std::sin(a0)) * r, c + qnvec::DVec2(std::cos(a1), std::sin(a1)) * r};
    qnutil::FreeDrawEditGenericRep::Edge e;
    e.kind = 1;
    e.startVertex = 0;
    e.endVertex = 1;
    e.center = c;
    e.radius = r;
    e.counterClockwise = true;
    rep.edges.push_back(e);
    rep.numEdges = 1;
    return rep;
}
inline qnutil::FreeDrawEditGenericRep pointRep(const qnvec::DVec2& p) {
    qnutil::FreeDrawEditGenericRep rep;
    rep.numVertices = 1;
    rep.vertexCoords = {p};
    return rep;
}

// A sketch of fixed generic objects (ids 1, 3, 5, ... in the order given) on a canvas that
// holds them all, with a snap manager over it.
struct SnapScene {
    DrawEditManager manager;
    TestGridSnapper grid;
    TestPointSnapper points;
    SnapManager snap{manager, grid, points};

    explicit SnapScene(const std::vector<qnutil::FreeDrawEditGenericRep>& reps, int revision = 1) {
        std::vector<std::pair<int, qnutil::FreeDrawEditGenericRep>> objects;
        for (std::size_t i = 0; i < reps.size(); ++i) objects.emplace_back(static_cast<int>(2 * i + 1), reps[i]);
        manager.applyChanges(*RecordBuilder().addGeneric(10, objects).build(revision));
        manager.setCanvasLimits(-1e4f, 1e4f, -1e4f, 1e4f);
    }
    // Geometry snapping on, grid off, distance d, mode.
    void setUp(SnapMode mode, double d, bool geom = true, bool gridOn = false) {
        snap.reset();
        snap.setSnapMode(mode);
        snap.setSnapDistance(d);
        snap.setSnapToGeom(geom);
        snap.setSnapToGrid(gridOn);
    }
    const DEVertex& vertex(int objectId, int index) const { return manager.getObject(objectId).getDrawVertex(index); }
    const DEEdge& edge(int objectId, int index) const { return manager.getObject(objectId).getDrawEdge(index); }
};

// A free rectangle's record block (type 0): corners 0 (-, -), 1 (+, -), 2 (+, +), 3 (-, +), edge
// i from corner i + 1 to corner i.
inline std::vector<unsigned char> rectangleBlock(const qnvec::DVec2& centre, double width, double height) {
    return Packed().i(0).d(centre.x).d(centre.y).d(width).d(height).d(0).bytes;
}

// A constraint-geometry record (kind 0) of the tests' own: it carries free-drawing content for
// the test implementation below.
class TestCGRecord : public qnutil::DrawEditManagerUpdateData {
public:
    explicit TestCGRecord(const FreeDEMUpdateData& c)
        : qnutil::DrawEditManagerUpdateData(c.getRevision(), CGData), content(c) {}
    FreeDEMUpdateData content;
    std::string getClassID() const override { return "TestCGRecord"; }
    bool fullUpdate() const override { return true; }
    std::shared_ptr<const qnutil::DrawEditManagerUpdateData> tryMerge(
        const std::shared_ptr<const qnutil::DrawEditManagerUpdateData>&) const override {
        return nullptr;
    }
};

// The symbol calls of a test implementation, in order ("createTempSymbol(407)", ...).
struct SymbolLog {
    std::vector<std::string> calls;
};

// A free-drawing implementation that also keeps symbols, standing for a constraint-aware one:
// test symbols of a few parts (addSymbol), temporary symbols of two parts, and a log of the
// symbol calls. A symbol id s belongs to feature 100 + s, index 0.
class TestCGImpl : public FreeDrawEditManager {
public:
    TestCGImpl(DrawEditManager& manager, std::shared_ptr<SymbolLog> log) : FreeDrawEditManager(manager), log_(log) {}

    bool isCompatible(const qnutil::DrawEditManagerUpdateData&) const override { return true; }
    void applyChanges(const qnutil::DrawEditManagerUpdateData& data) override {
        if (const auto* r = dynamic_cast<const TestCGRecord*>(&data))
            FreeDrawEditManager::applyChanges(r->content);
        else
            FreeDrawEditManager::applyChanges(data);
    }
    bool supportsConstraints() const override { return true; }
    const std::set<int>& getSymbolIds() const override { return ids_; }
    DESymbolData& getSymbolDataFromId(int id) override {
        auto it = symbols_.find(id);
        if (it == symbols_.end()) throw std::logic_error("no such test symbol");
        return *it->second;
    }
    std::set<int> getSymbolIdsForFeature(int) const override { return {}; }
    std::pair<int, int> getFeatureForSymbolId(int id) const override { return {100 + id, 0}; }
    int createTempSymbol(DEConstraintType type,
                         const qnvec::Vector<DrawEditManager::EntitySelection>& selections) override {
        std::string text = "createTempSymbol(" + std::to_string(static_cast<int>(type));
        for (const auto& sel : selections)
            text += "," + std::to_string(sel.kind) + ":" + std::to_string(sel.objectId) + ":" +
                    std::to_string(sel.partId);
        log_->calls.push_back(text + ")");
        const int id = nextId_++;
        addSymbol(id, 2);
        getSymbolDataFromId(id).markStyle(NotPickable | NotDraggable, true);
        return id;
    }
    void deleteTempSymbol(int id) override {
        log_->calls.push_back("deleteTempSymbol(" + std::to_string(id) + ")");
        symbols_.erase(id);
        ids_.erase(id);
    }
    void computeSymbolProperties(int id, int part, double, double) override {
        log_->calls.push_back("computeSymbolProperties(" + std::to_string(id) + "," + std::to_string(part) + ")");
    }
    void getSymbolSelections(int, qnvec::Vector<DrawEditManager::EntitySelection>& out) const override { out.clear(); }

    // A symbol with parts of the given types (text labels by default).
    void addSymbol(int id, int nParts, DEEntityType partType = TextLabelPart) {
        auto symbol = std::make_shared<TestSymbol>(DESymbolDataUtil::Radius, id);
        for (int i = 0; i < nParts; ++i) symbol->addPart(std::make_shared<TestSymbolPart>(i, partType, *symbol));
        symbols_[id] = symbol;
        ids_.insert(id);
    }

private:
    std::shared_ptr<SymbolLog> log_;
    std::map<int, std::shared_ptr<TestSymbol>> symbols_;
    std::set<int> ids_;
    int nextId_ = 1000;
};

class TestCGFactory : public IDrawEditManagerFactory {
public:
    std::shared_ptr<SymbolLog> log = std::make_shared<SymbolLog>();
    TestCGImpl* last = nullptr;
    std::unique_ptr<DrawEditManagerImpl> create(DrawEditManager& manager) override {
        auto impl = std::make_unique<TestCGImpl>(manager, log);
        last = impl.get();
        return impl;
    }
};

// The display client as the operations see it: a real snap manager over the manager, with a
// grid and a point snapper, configured by the test and used by snapPosition; every call is
// recorded in order with its arguments, and the requests and records it gets are kept. onCall
// runs after each recorded call (a test applies records there).
class ClientAdvisor : public IDEOperationAdvisor {
public:
    explicit ClientAdvisor(DrawEditManager& manager) : snap(manager, grid, points) {}

    TestGridSnapper grid;
    TestPointSnapper points;
    SnapManager snap;
    SnapMode mode = SnapModeFreePoint;
    bool snapToGeom = true;
    bool snapToGrid = false;
    double distance = 0.3;
    int selectableTypes = -1;

    std::vector<std::string> calls;
    std::vector<std::shared_ptr<qnutil::DrawEditManagerUpdateData>> sent;
    std::vector<int> requestKinds;
    std::vector<DEAdvisorEntityRequest> entityRequests;
    std::vector<DEAdvisorSelectionRequest> selectionRequests;
    std::function<void(const std::string&)> onCall;

    // The calls other than the two queries (getSelectableEntityTypes, getSnapManager).
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c != "getSelectableEntityTypes" && c != "getSnapManager") out.push_back(c);
        return out;
    }
    void clear() {
        calls.clear();
        sent.clear();
        requestKinds.clear();
        entityRequests.clear();
        selectionRequests.clear();
    }

    int getSelectableEntityTypes() override { return note("getSelectableEntityTypes"), selectableTypes; }
    void reserved2() override { note("reserved2"); }
    void requestRedraw(bool geometry) override { note(std::string("requestRedraw(") + (geometry ? "1" : "0") + ")"); }
    void setCursor(int cursor) override { note("setCursor(" + std::to_string(cursor) + ")"); }
    void operationCompleted() override { note("operationCompleted"); }
    void operationCompletedAtStart() override { note("operationCompletedAtStart"); }
    void reserved7() override { note("reserved7"); }
    void sendChanges(std::shared_ptr<qnutil::DrawEditManagerUpdateData> changes) override {
        sent.push_back(changes);
        note("sendChanges");
    }
    void handleRequest(const DEAdvisorRequest& request) override {
        requestKinds.push_back(request.kind);
        // The kind names the record's class.
        if (request.kind == 0 || request.kind == 1)
            entityRequests.push_back(static_cast<const DEAdvisorEntityRequest&>(request));
        if (request.kind == 2 || request.kind == 4)
            selectionRequests.push_back(static_cast<const DEAdvisorSelectionRequest&>(request));
        note("handleRequest(" + std::to_string(request.kind) + ")");
    }
    void selectionChanged(const DrawEditManager&) override { note("selectionChanged"); }
    void setMouseCapture(bool on) override { note(std::string("setMouseCapture(") + (on ? "1" : "0") + ")"); }
    void reserved12() override { note("reserved12"); }
    void reserved13() override { note("reserved13"); }
    void setSnappingActive(bool on) override { note(std::string("setSnappingActive(") + (on ? "1" : "0") + ")"); }
    SnapManager& getSnapManager() override { return note("getSnapManager"), snap; }
    void snapPosition(qnvec::DVec2& position, bool allowSnapping, bool continuing) override {
        snapWith(snap, {mode, snapToGeom, snapToGrid, distance}, position);
        note(std::string("snapPosition(") + (allowSnapping ? "1" : "0") + "," + (continuing ? "1" : "0") + ")");
    }
    void snappingFinished() override {
        snap.reset();
        note("snappingFinished");
    }
    void reserved18() override { note("reserved18"); }
    void setFilletPreview(const qnvec::Vector<qnvec::DVec2>&, const qnvec::Vector<double>&,
                          const qnvec::Vector<qnvec::DVec2>&, const qnvec::Vector<qnvec::DVec2>&) override {
        note("setFilletPreview");
    }

private:
    void note(const std::string& call) {
        calls.push_back(call);
        if (onCall) onCall(call);
    }
};

// An event of a type on an entity at a position.
inline DEEntityEvent event(DEEntityEventType type, const RDEntity& entity = {}, const qnvec::DVec2& position = {},
                           unsigned modifiers = 0) {
    DEEntityEvent e;
    e.type = static_cast<int>(type);
    e.entity = entity;
    e.position = position;
    e.modifiers = modifiers;
    return e;
}
inline RDEntity vertexRef(int objectId, int id) { return {objectId, id, VertexPart}; }
inline RDEntity edgeRef(int objectId, int id) { return {objectId, id, EdgePart}; }

// A manager with the test implementation (reached through a kind-0 record of the shapes'
// blocks: feature i + 1 gets object id 2 i + 1) on a canvas that holds everything, the client
// advisor and an operation of the given mode. Sketch status 1.
struct OperationScene {
    using Blocks = std::vector<std::vector<unsigned char>>;
    std::shared_ptr<TestCGFactory> factory = std::make_shared<TestCGFactory>();
    DrawEditManager manager;
    ClientAdvisor advisor{manager};

    OperationScene(const Blocks& blocks, DEOperationMode mode) {
        DrawEditManager::registerCGFactory(factory);
        manager.applyChanges(TestCGRecord(*record(blocks, 1)));
        manager.setCanvasLimits(-1e4f, 1e4f, -1e4f, 1e4f);
        DEOperationInput input;
        input.advisor = &advisor;
        manager.activateOperation(mode, input);
        manager.setSketchStatus(SketchStatus(1));
        advisor.clear();
        factory->log->calls.clear();
    }
    // A free-drawing record of the blocks.
    static std::shared_ptr<FreeDEMUpdateData> record(const Blocks& blocks, int revision) {
        RecordBuilder b;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            b.addBytes(static_cast<int>(i + 1), {static_cast<int>(2 * i + 1)}, blocks[i]);
        return b.build(revision);
    }
    TestCGImpl& impl() const { return *factory->last; }
    std::vector<std::string>& symbolCalls() const { return factory->log->calls; }
    bool handle(DEEntityEventType type, const RDEntity& entity = {}, const qnvec::DVec2& position = {},
                unsigned modifiers = 0) {
        return manager.handleEntityEvent(event(type, entity, position, modifiers));
    }
    const DEVertex& vertex(int objectId, int index) const { return manager.getObject(objectId).getDrawVertex(index); }
};

// The bytes of a constraint-geometry record of the stand-in: the common part, the visible and
// generic maps of content, the constraint types under their count (or a count given), then the
// symbols under their count.
inline SerialByteVector cgRecordBytes(int revision, const FreeDEMUpdateData& content, const std::vector<int>& types,
                                      std::optional<int> count = std::nullopt,
                                      const std::vector<CGSymbol>& symbols = {}) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    os.write(std::string("CGDEMUpdateData"));
    os << 0 << revision << 0;
    FreeDEMUpdateData::writeVisibleObjectIDs(os, content.getVisibleObjectIDs());
    FreeDEMUpdateData::writeGenericFeatureMap(os, content.getGenericFeatureMap());
    os << count.value_or(static_cast<int>(types.size()));
    for (int t : types) os << t;
    os << static_cast<int>(symbols.size());
    for (const CGSymbol& s : symbols) {
        os << s.featureId << s.index << static_cast<int>(s.selections.size());
        for (const auto& e : s.selections) os << e.kind << e.objectId << e.partId << e.coord.x << e.coord.y;
        os << s.symbol;
    }
    return bytes;
}

// The block that the manager reports after dragging vertex 0 of feature 5 to `to`, the
// feature having been built from the type and the block with the object id 1.
inline std::vector<unsigned char> reportAfterVertexDrag(int type, const std::vector<unsigned char>& block,
                                                        const qnvec::DVec2& to) {
    Managers m;
    std::vector<unsigned char> typed = Packed().i(type).bytes;
    typed.insert(typed.end(), block.begin(), block.end());
    m.impl.applyChanges(*RecordBuilder().addBytes(5, {1}, typed).build(1));
    m.impl.dragDrawVertexStart(1, 0);
    m.impl.drag(to);
    const auto changes = std::dynamic_pointer_cast<FreeDEMUpdateData>(m.impl.getChanges(true));
    m.impl.dragFinish();
    if (!changes || changes->getFreeDrawEditFeatureByteData().count(5) == 0) return {};
    const auto& reported = changes->getFreeDrawEditFeatureByteData().at(5);
    return {reported.begin(), reported.end()};
}

// The geometry of the symbol record: feature 4 with object 5, the polyline (0,0)-(10,0)-(10,4).
inline std::shared_ptr<FreeDEMUpdateData> symbolGeometry() {
    return RecordBuilder().addGeneric(4, {{5, polylineRep({{0, 0}, {10, 0}, {10, 4}})}}).build(0);
}

// One symbol of every kind that has parts, and a circle, on the geometry above; ids 1 to 8 out of
// order, feature 4 (indices 0 to 7) except the angle (feature 6). The distance refers to edge 0
// and an empty place, the coincident to vertex 1.
inline std::vector<CGSymbol> symbolsOfEveryKind() {
    using DESymbolDataUtil::CircleArc;
    std::vector<CGSymbol> out;
    auto add = [&](int id, int feature, qnvec::Vector<DrawEditManager::EntitySelection> sel,
                   std::shared_ptr<DESymbolData> s) {
        s->updateEntityId(id);
        out.push_back({feature, static_cast<int>(out.size()), std::move(sel), std::move(s)});
    };
    auto distance = std::make_shared<DESymbolDataDistance>();
    distance->setPos(1, qnvec::DVec2(10, 0));
    distance->setArrowDispl(1);
    add(3, 4, {{1, 5, 0, qnvec::DVec2(2, 0)}, {-1, -1, -1, qnvec::DVec2()}}, distance);
    auto coincident = std::make_shared<DESymbolDataCoincident>();
    coincident->setBasePos(qnvec::DVec2(10, 0));
    coincident->setDispl(qnvec::DVec2(4, 0));
    add(1, 4, {{0, 5, 1, qnvec::DVec2()}}, coincident);
    auto angle = std::make_shared<DESymbolDataAngle>();
    angle->setIsect(qnvec::DVec2(10, 0));
    angle->setDir(0, qnvec::DVec2(-1, 0));
    angle->setDir(1, qnvec::DVec2(0, 1));
    angle->setArrowRadius(2);
    add(8, 6, {}, angle);
    auto radius = std::make_shared<DESymbolDataRadius>();
    radius->setArc(CircleArc(qnvec::DVec2(0, 0), 2, 0, 3, 1));
    add(2, 4, {}, radius);
    auto equalRadius = std::make_shared<DESymbolDataEqualRadius>();
    equalRadius->setPosData(0, CircleArc(qnvec::DVec2(0, 0), 1, 0, 1, 1));
    equalRadius->setPosData(1, CircleArc(qnvec::DVec2(5, 5), 1, 0, 1, 1));
    add(5, 4, {}, equalRadius);
    auto equalDistance = std::make_shared<DESymbolDataEqualDistance>();
    equalDistance->setEndPos(0, qnvec::DVec2(10, 0));
    equalDistance->setStartPos(1, qnvec::DVec2(10, 0));
    equalDistance->setEndPos(1, qnvec::DVec2(10, 4));
    add(4, 4, {}, equalDistance);
    auto total = std::make_shared<DESymbolDataTotalEdgeLength>();
    total->setPos(qnvec::DVec2(5, 0));
    total->setLabelCrd(qnvec::DVec2(5, -3));
    add(7, 4, {}, total);
    auto circle = std::make_shared<DESymbolDataCircle>();
    add(6, 4, {}, circle);
    return out;
}

// A record read polymorphically from bytes.
inline std::shared_ptr<qnutil::DrawEditManagerUpdateData> readRecord(const SerialByteVector& bytes) {
    ISerialBinaryMemoryStream is(bytes);
    return qnutil::DrawEditManagerUpdateData::deserializePolymorphic(is);
}

}  // namespace detest
