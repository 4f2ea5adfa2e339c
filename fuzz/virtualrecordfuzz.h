// The fuzz steps shared by the readers of virtual geometry and topology records: what reads
// must answer its queries without failing other than by the project's own exception, and its
// record, written and read again, must give the same record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "exception.h"
#include "geom.h"
#include "geomvirtual.h"
#include "prop.h"
#include "serializable.h"
#include "serialstream.h"
#include "tvtavrelgeom.h"
#include "virtualtopo.h"

namespace virtualrecordfuzz {

inline void initialize() {
    static const bool initialized = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)initialized;
}

// The stored parts of a topology: the full mesh texts, the collapsed sets, the physics counts.
inline std::string recordData(const qngeom::VirtualTopo& t) {
    std::string out;
    for (const auto& list : t.meshEnt) {
        for (const auto& e : list) e->writeText(out);
        out += '|';
    }
    for (const auto& set : t.collapsedEnt) {
        for (int i : set) out += std::to_string(i) + ',';
        out += '|';
    }
    for (int n : t.numPhysicsEnt) out += std::to_string(n) + ',';
    return out;
}

// Queries of every entity dimension and the adjacency; the project's own failures count as
// answers.
inline void askQueries(const Geom& g) {
    try {
        for (int d = 0; d <= g.getSdim(); ++d) (void)g.getNumEnt(d);
        (void)g.getDomAdj();
        (void)g.calculateCheckSum();
    } catch (const qnbase::Exception&) {
    }
}

// Reads one object from data[1..size) (text when data[0] is odd, binary otherwise); null
// when the reader refuses it with a qnbase::Exception.
inline std::shared_ptr<qnbase::Serializable> readObject(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return nullptr;
    try {
        if (data[0] & 1) {
            std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
            ISerialTextStream is(in);
            return qnbase::Serializable::deserializePolymorphic(is);
        }
        const SerialByteVector bytes(data + 1, data + size);
        ISerialBinaryMemoryStream is(bytes);
        return qnbase::Serializable::deserializePolymorphic(is);
    } catch (const qnbase::Exception&) {
        return nullptr;
    }
}

// A virtual geometry that reads: queries, then its record written and read again gives the
// same topology record data and checksum.
inline int checkGeometry(const std::shared_ptr<qnbase::Serializable>& obj) {
    auto g = std::dynamic_pointer_cast<Geom>(obj);
    if (!g || !g->isVirtual()) return 0;
    askQueries(*g);
    const GeomVirtual& v = geomvirtual_cast(*g);
    SerialByteVector first;
    try {
        OSerialBinaryMemoryStream os(first);
        qnbase::Prop prop;
        g->serialize(os, prop);
    } catch (const qnbase::Exception&) {
        // A topology that reads but cannot be written again is a fault.
        std::abort();
    }
    ISerialBinaryMemoryStream is(first);
    std::shared_ptr<Geom> back;
    try {
        back = geom_cast(qnbase::Serializable::deserializePolymorphic(is));
    } catch (const qnbase::Exception&) {
        std::abort();
    }
    if (recordData(geomvirtual_cast(*back).virtualTopoConstRef()) != recordData(v.virtualTopoConstRef())) std::abort();
    std::uint64_t a = 0, b = 1;
    bool asked = false;
    try {
        a = g->calculateCheckSum();
        asked = true;
        b = back->calculateCheckSum();
    } catch (const qnbase::Exception&) {
        if (!asked) return 0;
        std::abort();
    }
    if (a != b) std::abort();
    return 0;
}

} // namespace virtualrecordfuzz
