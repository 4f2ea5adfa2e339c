// Test helpers of tvdrawedit: a point-recording collector, a manager with a free-drawing
// implementation, a small feature that draws one polyline object, and a symbol and a part.
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "desymboldata.h"
#include "desymbolpart.h"
#include "draweditmanager.h"
#include "freedeedge.h"
#include "freedraweditfeature.h"
#include "freedraweditmanager.h"
#include "serializable.h"
#include "serialstream.h"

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

// A symbol of a given type with no parts, and a part of a given type on it.
class TestSymbol : public DESymbolData {
public:
    TestSymbol(DESymbolDataUtil::DESymbolType type, int id) : DESymbolData(type, id) {}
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

}  // namespace detest
