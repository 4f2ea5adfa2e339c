// The 2-D and 3-D assemblies against what a caller would do with the parts alone: numbering
// 1,000 parts of 100 edges against a plain prefix-sum fill of the same maps; the boundary
// labels of 10^5 faces against concatenating the parts' own arrays; face angles over two parts
// against asking each part with its local lists; writing and reading 100 parts in one
// assembly record against writing and reading the parts alone.
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>
#include <vector>

#include "bench_ratio.h"
#include "geom2assembly.h"
#include "geom3assembly.h"
#include "prop.h"
#include "serialstream.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace {

using qnvec::DVec2;
using qnvec::DVec3;

// Each fixture below calls this before it builds a part. The function-local static runs the lambda
// on the first call only, so later calls cost one check, and the cast keeps the otherwise unread
// flag from raising a warning.
void init() {
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
}

// A regular polygon of n edges about c, its domain on the edges' left.
std::shared_ptr<qntavrel::Tavrel2Part> polygon(int n, DVec2 c) {
    qntavrel::Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        t.vertices.push_back({DVec2(c.x + std::cos(a), c.y + std::sin(a))});
    }
    for (int i = 0; i < n; ++i) {
        qntavrel::Part2Table::Edge e;
        // Edge i runs from vertex i to the next one, and the modulo closes the ring: with n = 100,
        // edge 99 ends at vertex 0. The vertices go counter-clockwise, so domain 1 lies on the
        // left (up) and the outside, 0, on the right.
        e.start = i, e.end = (i + 1) % n, e.up = 1, e.down = 0;
        const DVec2 p = t.vertices[static_cast<std::size_t>(i)].point, q = t.vertices[static_cast<std::size_t>(e.end)].point;
        // The direction is the full difference q - p, not a unit vector, so parameter 0 gives p
        // and parameter 1 gives q. Rescaling the direction would mean changing the parameter range
        // with it.
        e.curve = std::make_shared<qntavrel::TavrelLine2>(p, DVec2(q.x - p.x, q.y - p.y), 0.0, 1.0);
        t.edges.push_back(e);
    }
    return std::make_shared<qntavrel::Tavrel2Part>(t);
}

// k separate unit cubes in a row from x0, one domain each.
std::shared_ptr<qntavrel::Tavrel3Part> cubes(int k, double x0) {
    qntavrel::Part3Table t;
    t.type = 3;
    for (int c = 0; c < k; ++c) {
        // Cube c spans x0 + 2c to x0 + 2c + 1, which leaves a gap of 1 to the next, so no two
        // cubes share a vertex, edge or face.
        const qntavrel::Part3Table b = qntavrel::makeBlock(DVec3(x0 + 2 * c, 0, 0), DVec3(x0 + 2 * c + 1, 1, 1));
        // The offsets must be read before this block's entities are appended. They are the numbers
        // that its vertex 0 and edge 0 get in the joined table.
        const int v0 = static_cast<int>(t.vertices.size()), e0 = static_cast<int>(t.edges.size());
        t.vertices.insert(t.vertices.end(), b.vertices.begin(), b.vertices.end());
        for (auto e : b.edges) {
            e.start += v0, e.end += v0;
            t.edges.push_back(e);
        }
        for (auto f : b.faces) {
            // A face names its edges by index, so only the first member of each pair moves; the
            // value beside it stays as the block gave it.
            for (auto& [e, value] : f.edges) e += e0;
            for (auto& p : f.vertexParams) p.vertex += v0;
            // Domain 0 is the outside, common to all cubes, and must stay 0. Only positive labels
            // move: with one domain per block, label 1 of the third cube (c = 2) becomes 3.
            if (f.up > 0) f.up += c;
            if (f.down > 0) f.down += c;
            t.faces.push_back(f);
        }
    }
    t.numDomains = k;
    return std::make_shared<qntavrel::Tavrel3Part>(t);
}

// --- Numbering 1,000 parts of 100 edges ---

const Geom2Assembly& flatAssembly() {
    // Built on the first call and kept for the whole run, so both numbering benchmarks work on the
    // same parts and neither times the construction.
    static const std::shared_ptr<Geom2Assembly> a = [] {
        init();
        Geom2Assembly::PartList parts;
        // The polygons have radius 1 and centres 3 apart, so neighbours stay 1 apart: the first
        // ends at x = 1 and the second begins at x = 2.
        for (int p = 0; p < 1000; ++p) parts.push_back(polygon(100, DVec2(3 * p, 0)));
        auto out = std::make_shared<Geom2Assembly>();
        out->initFromParts(2, true, 1e-10, 1e-6, parts);
        return out;
    }();
    return *a;
}

void initIndexMapsOurs(benchmark::State& state) {
    // Works on a copy, because the loop rebuilds the maps in place and the shared fixture is
    // const.
    Geom2Assembly a = flatAssembly();
    GeomAssembly& mixin = a;
    for (auto _ : state) {
        mixin.initIndexMaps();
        benchmark::DoNotOptimize(a.getAss2PartIx().data());
    }
}

// The same maps by prefix sums over the parts' counts.
void initIndexMapsPeer(benchmark::State& state) {
    const Geom2Assembly& a = flatAssembly();
    const auto& parts = a.getParts();
    qngeom::PartToAssemblyMap part2ass;
    qngeom::AssemblyToPartMap ass2part;
    for (auto _ : state) {
        // Both tables start afresh in each round. The reverse table is filled by push_back, so
        // without the reset it would grow from round to round.
        part2ass.assign(3, std::vector<qnvec::Vector<int>>(parts.size()));
        ass2part.assign(3, {});
        // Vertices (0) and edges (1) are numbered from 0, part after part. With 100 per polygon,
        // part 0 gets 0 to 99 and part 1 starts at 100; the reverse table receives its pairs in
        // that same order, so its position is the assembly index.
        for (int d = 0; d < 2; ++d) {
            int next = 0;
            for (std::size_t p = 0; p < parts.size(); ++p) {
                auto& list = part2ass[static_cast<std::size_t>(d)][p];
                list.resize(static_cast<std::size_t>(parts[p]->getNumEnt(d)));
                std::iota(list.begin(), list.end(), next);
                for (int k = 0; k < static_cast<int>(list.size()); ++k)
                    ass2part[static_cast<std::size_t>(d)].push_back({static_cast<int>(p), k});
                next += static_cast<int>(list.size());
            }
        }
        // Domains are numbered from 1, since 0 stands for the outside that all parts share. That
        // one entry of the reverse table is pushed first, to land at index 0, and names the last
        // part with its local domain 0.
        int next = 1;
        ass2part[2].push_back({static_cast<int>(parts.size()) - 1, 0});
        for (std::size_t p = 0; p < parts.size(); ++p) {
            auto& list = part2ass[2][p];
            const int n = parts[p]->getNumDom();
            // One slot more than the part has domains, because local domain 0 maps to 0 in every
            // part. With one domain each, part 0 gets {0, 1} and part 1 gets {0, 2}.
            list.resize(static_cast<std::size_t>(n) + 1);
            list[0] = 0;
            std::iota(list.begin() + 1, list.end(), next);
            for (int k = 1; k <= n; ++k) ass2part[2].push_back({static_cast<int>(p), k});
            next += n;
        }
        benchmark::DoNotOptimize(ass2part.data());
    }
}

// --- Boundary labels of 10^5 faces ---

const Geom3Assembly& solidAssembly() {
    static const std::shared_ptr<Geom3Assembly> a = [] {
        init();
        Geom3Assembly::PartList parts;
        // 1042 parts of 16 cubes with 6 faces each make 100,032 faces. A row of 16 cubes is 31
        // long, so a spacing of 40 keeps the parts apart.
        for (int p = 0; p < 1042; ++p) parts.push_back(cubes(16, 40.0 * p));
        auto out = std::make_shared<Geom3Assembly>();
        out->initFromParts(3, true, 1e-10, 1e-6, parts);
        return out;
    }();
    return *a;
}

void upDownOurs(benchmark::State& state) {
    const Geom3Assembly& a = solidAssembly();
    // Declared outside the loop, so that later rounds can pass in an array that already has its
    // size.
    Array<int, 2> out;
    for (auto _ : state) {
        a.getUpDownExt(out);
        benchmark::DoNotOptimize(&out(0, 0));
    }
    state.counters["faces"] = a.getNumFac();
}

void upDownPeer(benchmark::State& state) {
    const Geom3Assembly& a = solidAssembly();
    Array<int, 2> out, part;
    for (auto _ : state) {
        out.resize(2, a.getNumFac());
        int at = 0;
        for (const auto& p : a.getParts()) {
            p->getUpDownExt(part);
            for (int j = 0; j < static_cast<int>(part.extent(1)); ++j) {
                // Only the column is shifted, by the number of faces of the parts before. The
                // labels are copied as the part gives them, in its own domain numbers.
                out(0, at + j) = part(0, j);
                out(1, at + j) = part(1, j);
            }
            at += static_cast<int>(part.extent(1));
        }
        benchmark::DoNotOptimize(&out(0, 0));
    }
}

// --- Face angles over two parts ---

struct AngleCase {
    std::shared_ptr<Geom3Assembly> assembly;
    // Parallel lists: entry i asks for the angle at edges[i] between faces1[i] and faces2[i], all
    // in assembly numbers.
    std::vector<int> edges, faces1, faces2;
};

const AngleCase& angleCase() {
    static const AngleCase c = [] {
        init();
        AngleCase out;
        out.assembly = std::make_shared<Geom3Assembly>();
        // Two parts of equal size: the first row ends at x = 127 and the second begins at 200.
        // anglesPeer relies on the equal size when it cuts the lists in half.
        out.assembly->initFromParts(3, true, 1e-10, 1e-6, {cubes(64, 0), cubes(64, 200)});
        for (int e = 0; e < out.assembly->getNumEdg(); ++e) {
            Geom3::EdgAdjFac faces;
            out.assembly->getEdgAdjFac(e, faces);
            out.edges.push_back(e);
            // Two adjacent faces are read without a check. That holds here because each edge of a
            // closed cube borders two faces; a fixture with free edges would need another rule.
            out.faces1.push_back(faces[0].first);
            out.faces2.push_back(faces[1].first);
        }
        // One untimed call whose result is dropped, so that any work done only on a first call
        // stays out of both benchmarks.
        std::vector<double> warm;
        out.assembly->edgeMaxFaceAngle(out.edges, out.faces1, out.faces2, warm, true);
        return out;
    }();
    return c;
}

void anglesOurs(benchmark::State& state) {
    const AngleCase& c = angleCase();
    std::vector<double> angles;
    for (auto _ : state) {
        c.assembly->edgeMaxFaceAngle(c.edges, c.faces1, c.faces2, angles, true);
        benchmark::DoNotOptimize(angles.data());
    }
    state.counters["entries"] = static_cast<double>(c.edges.size());
}

void anglesPeer(benchmark::State& state) {
    const AngleCase& c = angleCase();
    const auto& parts = c.assembly->getParts();
    // The lists run through the edges in assembly order, so the first half belongs to part 0 and
    // the second to part 1.
    const std::size_t half = c.edges.size() / 2, halfFaces = static_cast<std::size_t>(parts[0]->getNumFac());
    std::vector<int> e(half), f1(half), f2(half);
    // One local edge list, 0 to half - 1, serves both parts, as they have the same number of
    // edges.
    std::iota(e.begin(), e.end(), 0);
    for (std::size_t i = 0; i < half; ++i) f1[i] = c.faces1[i], f2[i] = c.faces2[i];
    // The second part's faces follow those of the first in assembly numbers, so subtracting part
    // 0's face count gives local ones: with 64 cubes, face 384 becomes 0. This is done before the
    // loop, so the peer is not charged for the translation.
    std::vector<int> f1b(half), f2b(half);
    for (std::size_t i = 0; i < half; ++i)
        f1b[i] = c.faces1[half + i] - static_cast<int>(halfFaces), f2b[i] = c.faces2[half + i] - static_cast<int>(halfFaces);
    std::vector<double> a0, a1;
    for (auto _ : state) {
        parts[0]->edgeMaxFaceAngle(e, f1, f2, a0, true);
        parts[1]->edgeMaxFaceAngle(e, f1b, f2b, a1, true);
        benchmark::DoNotOptimize(a0.data());
        benchmark::DoNotOptimize(a1.data());
    }
}

// --- Writing and reading 100 parts ---

const Geom3Assembly& hundredParts() {
    static const std::shared_ptr<Geom3Assembly> a = [] {
        init();
        Geom3Assembly::PartList parts;
        // A row of 4 cubes is 7 long, so parts placed 10 apart do not touch.
        for (int p = 0; p < 100; ++p) parts.push_back(cubes(4, 10.0 * p));
        auto out = std::make_shared<Geom3Assembly>();
        out->initFromParts(3, true, 1e-10, 1e-6, parts);
        return out;
    }();
    return *a;
}

void writeReadOurs(benchmark::State& state) {
    const Geom3Assembly& a = hundredParts();
    qnbase::Prop prop;
    for (auto _ : state) {
        // A fresh buffer per round, so its growth is part of the measured time. The input stream
        // is opened only after writing has finished, as it reads these same bytes.
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        a.serializeRaw(os, prop);
        ISerialBinaryMemoryStream is(bytes);
        Geom3Assembly back;
        back.deserializeRaw(is);
        benchmark::DoNotOptimize(back.getNumFac());
    }
}

void writeReadPeer(benchmark::State& state) {
    const Geom3Assembly& a = hundredParts();
    qnbase::Prop prop;
    for (auto _ : state) {
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        for (const auto& p : a.getParts()) p->serialize(os, prop);
        ISerialBinaryMemoryStream is(bytes);
        std::vector<std::shared_ptr<qnbase::Serializable>> back;
        // The parts lie in the stream one after another with no count written before them, so the
        // reader takes the count from the assembly and must read in the order of writing.
        for (std::size_t k = 0; k < a.getParts().size(); ++k) back.push_back(qnbase::Serializable::deserializePolymorphic(is));
        benchmark::DoNotOptimize(back.data());
    }
}

}  // namespace

// UseRealTime bases the iteration count and the reported rates on wall-clock time instead of the
// CPU time of the main thread.
BENCHMARK(initIndexMapsOurs)->Name("InitIndexMaps/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(initIndexMapsPeer)->Name("InitIndexMaps/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(upDownOurs)->Name("UpDownExt/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(upDownPeer)->Name("UpDownExt/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(anglesOurs)->Name("FaceAngles/ours")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(anglesPeer)->Name("FaceAngles/peer")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(writeReadOurs)->Name("WriteRead/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(writeReadPeer)->Name("WriteRead/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
