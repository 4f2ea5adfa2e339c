// Assemblies for tests: two 2-D parts (the second with a finite void), two unit cubes (the
// second with its CAD flag set), a 3-D part that records its edgeMaxFaceAngle calls, the
// numbering an assembly must have counted by brute force over its parts, and record helpers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "geom2assembly.h"
#include "geom3assembly.h"
#include "prop.h"
#include "real/parttables.h"
#include "real/tavrel2tables.h"
#include "serialstream.h"

namespace asmtest {

using qnvec::DVec3;

// The square [0, 3]^2 around the void [1, 2]^2, shifted right by dx and up by dy.
inline qntavrel::Part2Table shiftedSquareWithVoid(double dx = 5, double dy = 0) {
    qntavrel::Part2Table t = table2test::squareWithVoid();
    for (auto& v : t.vertices) v.point.x += dx, v.point.y += dy;
    for (auto& e : t.edges) e = table2test::segment(t, e.start, e.end, e.up, e.down);
    return t;
}

// The unit square, then shiftedSquareWithVoid.
inline Geom2Assembly::PartList twoParts2() {
    return {table2test::part(table2test::square()), table2test::part(shiftedSquareWithVoid())};
}

inline std::shared_ptr<Geom2Assembly> assemble2(const Geom2Assembly::PartList& parts) {
    auto a = std::make_shared<Geom2Assembly>();
    a->initFromParts(2, true, 0.5, 0.25, parts);
    return a;
}

// A part that records the lists of every edgeMaxFaceAngle call before answering it, and the
// orientation calls it gets ("pre", "post 0" or "post 1", "normal 0" or "normal 1").
class RecordingPart : public qntavrel::Tavrel3Part {
public:
    struct Call {
        std::vector<int> edges, faces1, faces2;
    };
    using qntavrel::Tavrel3Part::Tavrel3Part;
    void preSwapOrient() override {
        orientCalls_.push_back("pre");
        qntavrel::Tavrel3Part::preSwapOrient();
    }
    void postSwapOrient(bool flag) override {
        orientCalls_.push_back(flag ? "post 1" : "post 0");
        qntavrel::Tavrel3Part::postSwapOrient(flag);
    }
    void setUseSurfaceNormal(bool use) override {
        orientCalls_.push_back(use ? "normal 1" : "normal 0");
        qntavrel::Tavrel3Part::setUseSurfaceNormal(use);
    }
    const std::vector<std::string>& orientCalls() const { return orientCalls_; }
    void edgeMaxFaceAngle(const std::vector<int>& edges, const std::vector<int>& faces1, const std::vector<int>& faces2,
                          std::vector<double>& angles, bool flag) const override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back({edges, faces1, faces2});
        }
        qntavrel::Tavrel3Part::edgeMaxFaceAngle(edges, faces1, faces2, angles, flag);
    }
    std::vector<Call> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::vector<Call> calls_;
    std::vector<std::string> orientCalls_;
};

inline std::shared_ptr<RecordingPart> recordingCube(const DVec3& lo) {
    parttest::init();
    return std::make_shared<RecordingPart>(qntavrel::makeBlock(lo, lo + DVec3(1, 1, 1)));
}

// Two unit cubes, the second at x = 2..3 with its CAD flag set.
inline Geom3Assembly::PartList twoCubes(bool cad = true) {
    auto first = parttest::part(parttest::cube());
    auto second = parttest::part(qntavrel::makeBlock(DVec3(2, 0, 0), DVec3(3, 1, 1)));
    second->setCadRep(cad);
    return {first, second};
}

inline std::shared_ptr<Geom3Assembly> assemble3(const Geom3Assembly::PartList& parts) {
    auto a = std::make_shared<Geom3Assembly>();
    a->initFromParts(3, true, 0.5, 0.25, parts);
    return a;
}

// The numbering an assembly of these parts must have, counted part by part: per dimension
// below sdim the (part, index) of every assembly entity, and for the domains the (part, label)
// at position label + total voids, the outside naming the last part.
template <class Parts>
qngeom::AssemblyToPartMap bruteForceNumbering(const Parts& parts, int sdim) {
    qngeom::AssemblyToPartMap out(static_cast<std::size_t>(sdim) + 1);
    for (int d = 0; d < sdim; ++d)
        for (std::size_t p = 0; p < parts.size(); ++p)
            for (int k = 0; k < parts[p]->getNumEnt(d); ++k)
                out[static_cast<std::size_t>(d)].push_back({static_cast<int>(p), k});
    auto& doms = out[static_cast<std::size_t>(sdim)];
    for (std::size_t p = 0; p < parts.size(); ++p)
        for (int v = parts[p]->getNumFiniteVoids(); v >= 1; --v) doms.push_back({static_cast<int>(p), -v});
    doms.push_back({parts.empty() ? 0 : static_cast<int>(parts.size()) - 1, 0});
    for (std::size_t p = 0; p < parts.size(); ++p)
        for (int k = 1; k <= parts[p]->getNumDom(); ++k) doms.push_back({static_cast<int>(p), k});
    return out;
}

inline std::string textOf(const qnbase::Serializable& g, const char* compat, bool whole = false) {
    std::ostringstream text;
    text.precision(17);
    OSerialTextStream os(text);
    qnbase::Prop prop;
    if (compat) prop.set("compat", std::string(compat));
    whole ? g.serialize(os, prop) : g.serializeRaw(os, prop);
    return text.str();
}

inline SerialByteVector bytesOf(const qnbase::Serializable& g, const char* compat) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    qnbase::Prop prop;
    if (compat) prop.set("compat", std::string(compat));
    g.serializeRaw(os, prop);
    return bytes;
}

template <class A> std::shared_ptr<A> readText(const std::string& text) {
    std::istringstream in(text);
    ISerialTextStream is(in);
    auto a = std::make_shared<A>();
    a->deserializeRaw(is);
    return a;
}

template <class A> std::shared_ptr<A> readBytes(const SerialByteVector& bytes) {
    ISerialBinaryMemoryStream is(bytes);
    auto a = std::make_shared<A>();
    a->deserializeRaw(is);
    return a;
}

// Fields, maps and boundary labels of two assemblies agree.
template <class A> void expectSame(const A& a, const A& b) {
    EXPECT_EQ(a.getNumParts(), b.getNumParts());
    EXPECT_EQ(a.getType(), b.getType());
    EXPECT_EQ(a.getGTol(), b.getGTol());
    EXPECT_EQ(a.getResTol(), b.getResTol());
    EXPECT_EQ(a.voidsAreLabeled(), b.voidsAreLabeled());
    EXPECT_EQ(a.getPart2AssIx(), b.getPart2AssIx());
    EXPECT_EQ(a.getAss2PartIx(), b.getAss2PartIx());
    EXPECT_EQ(a.getPartNFiniteVoids(), b.getPartNFiniteVoids());
    EXPECT_EQ(a.getNumFiniteVoids(), b.getNumFiniteVoids());
    EXPECT_EQ(a.calculateCheckSum(), b.calculateCheckSum());
    Array<int, 2> ua, ub;
    a.getUpDownExt(ua);
    b.getUpDownExt(ub);
    ASSERT_EQ(ua.extent(1), ub.extent(1));
    for (std::uint64_t i = 0; i < ua.extent(1); ++i) {
        EXPECT_EQ(ua(0, i), ub(0, i));
        EXPECT_EQ(ua(1, i), ub(1, i));
    }
}

}  // namespace asmtest
