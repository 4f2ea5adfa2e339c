// The Python checksum oracle (tests/tvutil/oracles/geomchecksum.py) for geometries of every
// dimension, their assemblies and adjacency folded onto a given seed: their input lines from a
// geometry's coordinates, manifold checksums and raw adjacency graphs, and the checksums the
// oracle folds from them.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "domadj.h"
#include "geom.h"
#include "geomcurve3.h"
#include "geom3real.h"
#include "geommfd.h"
#include "pyoracle.h"

namespace checksumoracle {

// The dimension pairs the topology checksum folds, in its order.
inline Geom::DimPairs checksumPairs(int sdim) {
    Geom::DimPairs pairs(2);
    for (int b = 0; b < sdim; ++b)
        for (int c = b; c <= sdim; ++c) {
            pairs[0].push_back(b);
            pairs[1].push_back(c);
        }
    return pairs;
}

// The raw adjacency graphs of g that its topology checksum folds, as the oracle reads them.
inline std::string graphsText(const Geom& g) {
    std::ostringstream os;
    Geom::AdjGraphs graphs;
    if (g.getSdim() > 0) g.getDomAdj()->getAdjGraphs(checksumPairs(g.getSdim()), graphs);
    os << ' ' << graphs.size();
    for (const auto& graph : graphs) {
        os << ' ' << graph->records.size();
        for (const auto& r : graph->records) os << ' ' << r.first << ' ' << r.second << ' ' << r.value;
    }
    return os.str();
}

// The oracle's input line of a geometry: coordinates, manifold checksums and raw graphs.
inline std::string oracleLine(const Geom& g) {
    std::ostringstream os;
    os.precision(17);
    const int sdim = g.getSdim();
    Array<double, 2> c;
    g.getVtxCoord(c);
    os << "geom " << sdim << ' ' << (g.hasCadRep() ? 1 : 0) << ' ' << c.extent(1);
    for (std::uint64_t v = 0; v < c.extent(1); ++v)
        for (int j = 0; j < sdim; ++j) os << ' ' << c(static_cast<std::uint64_t>(j), v);
    std::vector<std::uint64_t> mfds;
    if (sdim > 1 && !g.hasCadRep())
        for (const auto& m : g.getManifolds()) mfds.push_back(m->calculateCheckSum());
    os << ' ' << mfds.size();
    for (std::uint64_t m : mfds) os << ' ' << m;
    if (sdim == 3 && g.hasCadRep()) {
        const Geom3Real& real = geom3real_cast(g);
        os << ' ' << real.getNumEdg();
        for (int e = 0; e < real.getNumEdg(); ++e) os << ' ' << real.getEdgeCurve(e)->calculateCheckSum();
        os << ' ' << real.getNumFac();
        for (int f = 0; f < real.getNumFac(); ++f) os << ' ' << real.getFacMfd(f)->calculateCheckSum();
    }
    os << graphsText(g);
    return os.str() + "\n";
}

// The oracle's input line of seed with the adjacency graphs of g folded in.
inline std::string topologyLine(std::uint64_t seed, const Geom& g) {
    return "topology " + std::to_string(seed >> 32) + ' ' + std::to_string(seed & 0xFFFFFFFFu) + graphsText(g) + "\n";
}

// The oracle's input line of an assembly: its parts' geometry items, in part order, on one line.
template <class Parts> std::string assemblyLine(const Parts& parts) {
    std::string line = "assembly " + std::to_string(parts.size());
    for (const auto& part : parts) {
        std::string item = oracleLine(*part);
        item.pop_back();
        line += ' ' + item;
    }
    return line + "\n";
}

// The oracle's checksums of the input lines, joined from their 32-bit halves.
inline std::vector<std::uint64_t> oracleChecksums(const std::string& input) {
    const std::vector<double> halves = pyoracle::run("geomchecksum.py", input);
    std::vector<std::uint64_t> out;
    for (std::size_t k = 0; k + 1 < halves.size(); k += 2)
        out.push_back((static_cast<std::uint64_t>(halves[k]) << 32) | static_cast<std::uint64_t>(halves[k + 1]));
    return out;
}

}  // namespace checksumoracle
