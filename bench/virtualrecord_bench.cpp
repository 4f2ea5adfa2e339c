// The record of a virtual geometry, written and read in binary and text streams, against the
// record of its real part alone: the block gridBox(50) whose six sides are each one composite
// face, the edges and vertices inside a side ignored.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "domadj.h"
#include "geom3virtual.h"
#include "gridbox.h"
#include "prop.h"
#include "serializable.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"
#include "virtualtopo.h"

namespace {

using virtualtest::gridBox;
using virtualtest::gridBoxSide;

constexpr int kGrid = 50;

// The flagged entities of meshEnt[d] moved into the ignored tail, the others in order.
void ignore(qngeom::VirtualTopo& topo, int d, const std::vector<char>& flags) {
    const int n = topo.getNEntMesh(d);
    qnvec::Vector<int> map(static_cast<std::size_t>(n));
    int next = 0;
    for (int i = 0; i < n; ++i) map[static_cast<std::size_t>(i)] = flags[static_cast<std::size_t>(i)] ? -1 : next++;
    topo.applyEntMap(d, map, false, false);
    topo.useFullMeshEnt();
}

// gridBox(k) with each side's k x k faces joined into one face; the edges between two faces
// of one side and the vertices whose edges all are such edges are ignored.
std::shared_ptr<Geom3Virtual> compositedGrid(const std::shared_ptr<Geom3Real>& real, int k) {
    qngeom::VirtualTopo topo;
    topo.init(*real);
    std::vector<int> sideOf(static_cast<std::size_t>(real->getNumFac()), -1);
    std::vector<qngeom::VirtualTopo::Group> groups(6);
    for (int a = 0; a < 3; ++a)
        for (bool high : {false, true})
            for (int f : gridBoxSide(k, a, high)) {
                sideOf[static_cast<std::size_t>(f)] = 2 * a + (high ? 1 : 0);
                groups[static_cast<std::size_t>(2 * a + (high ? 1 : 0))].push_back({f, 1});
            }
    const auto adj = real->getDomAdj();
    const auto& edgFac = adj->getAdjForDimPair(1, 2, qngeom::DropVoids);
    const auto& vtxEdg = adj->getAdjForDimPair(0, 1, qngeom::DropVoids);
    std::vector<char> innerEdg(edgFac.size(), 0), innerVtx(vtxEdg.size(), 0);
    for (std::size_t e = 0; e < edgFac.size(); ++e) {
        int side = -2;
        bool one = edgFac[e].size() >= 2;
        for (const auto& [f, code] : edgFac[e]) {
            const int s = sideOf[static_cast<std::size_t>(f)];
            if (side == -2) side = s;
            one = one && s == side;
        }
        innerEdg[e] = one ? 1 : 0;
    }
    for (std::size_t v = 0; v < vtxEdg.size(); ++v) {
        bool all = vtxEdg[v].size() > 0;
        for (const auto& [e, code] : vtxEdg[v]) all = all && innerEdg[static_cast<std::size_t>(e)];
        innerVtx[v] = all ? 1 : 0;
    }
    topo.numPhysicsEnt[2] = 6;
    topo.compositeEntGroups(2, groups, false);
    topo.useFullMeshEnt();
    ignore(topo, 1, innerEdg);
    ignore(topo, 0, innerVtx);
    auto g = std::make_shared<Geom3Virtual>();
    g->initVirtual(real);
    g->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(topo));
    return g;
}

struct Case {
    std::shared_ptr<Geom3Real> real;
    std::shared_ptr<Geom3Virtual> virt;
};

const Case& gridCase() {
    static const Case c = [] {
        initializeTavrelGeom();
        Case out;
        out.real = gridBox(kGrid);
        out.virt = compositedGrid(out.real, kGrid);
        return out;
    }();
    return c;
}

// Writes obj with its class identifier and reads it back as a new object.
void binaryRoundTrip(const qnbase::Serializable& obj, benchmark::State& state) {
    for (auto _ : state) {
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        qnbase::Prop prop;
        obj.serialize(os, prop);
        ISerialBinaryMemoryStream is(bytes);
        auto back = qnbase::Serializable::deserializePolymorphic(is);
        benchmark::DoNotOptimize(back);
    }
}

void textRoundTrip(const qnbase::Serializable& obj, benchmark::State& state) {
    for (auto _ : state) {
        std::ostringstream text;
        text.precision(17);
        OSerialTextStream os(text);
        qnbase::Prop prop;
        obj.serialize(os, prop);
        std::istringstream in(text.str());
        ISerialTextStream is(in);
        auto back = qnbase::Serializable::deserializePolymorphic(is);
        benchmark::DoNotOptimize(back);
    }
}

void BM_RecordBinary_ours(benchmark::State& state) { binaryRoundTrip(*gridCase().virt, state); }
void BM_RecordBinary_peer(benchmark::State& state) { binaryRoundTrip(*gridCase().real, state); }
void BM_RecordText_ours(benchmark::State& state) { textRoundTrip(*gridCase().virt, state); }
void BM_RecordText_peer(benchmark::State& state) { textRoundTrip(*gridCase().real, state); }

} // namespace

BENCHMARK(BM_RecordBinary_ours)->Name("RecordBinary/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordBinary_peer)->Name("RecordBinary/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordText_ours)->Name("RecordText/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordText_peer)->Name("RecordText/peer")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
