// The struct-packing oracle of 1-D records (oracles/geomrecord.py): the lines that describe a
// part or an assembly to it, and the bytes it packs.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "geom1assembly.h"
#include "geom1part.h"
#include "pyoracle.h"
#include "serialstream.h"

namespace recordoracle {

// The fields of a 1-D part's record at record version `version` (2 is current).
inline std::string partFields(const Geom1Part& g, int version) {
    std::ostringstream os;
    os.precision(17);
    os << version << ' ' << g.getType() << ' ' << (g.voidsAreLabeled() ? 1 : 0) << ' ' << g.getGTol() << ' '
       << g.getNumVtx();
    for (int i = 0; i < g.getNumVtx(); ++i) os << ' ' << g.getVtx(i)->getCoord();
    for (int i = 0; i < g.getNumVtx(); ++i) os << ' ' << g.getVtx(i)->getUp() << ' ' << g.getVtx(i)->getDown();
    return os.str();
}

inline std::string partLine(const Geom1Part& g, int version) { return "geom1 " + partFields(g, version) + "\n"; }

// An assembly at record version `version` (1 is current); its parts at the matching part version.
inline std::string assemblyLine(const Geom1Assembly& a, int version) {
    std::ostringstream os;
    os.precision(17);
    os << "assembly1 " << version << ' ' << a.getType() << ' ' << (a.voidsAreLabeled() ? 1 : 0) << ' ' << a.getGTol()
       << ' ' << a.getResTol() << ' ' << a.getNumParts();
    for (int k = 0; k < a.getNumParts(); ++k) {
        const auto& part = a.getPart(k);
        os << ' ' << partFields(*part, version + 1) << ' ' << part->getNumFiniteVoids();
    }
    const auto& maps = a.getPart2AssIx();
    for (const auto& dim : maps)
        for (const auto& list : dim) {
            os << ' ' << list.size();
            for (int v : list) os << ' ' << v;
        }
    return os.str() + "\n";
}

// The record the oracle packs for one line; empty when the run failed.
inline SerialByteVector pack(const std::string& line) {
    SerialByteVector out;
    for (double b : pyoracle::run("geomrecord.py", line)) out.push_back(static_cast<unsigned char>(b));
    return out;
}

}  // namespace recordoracle
