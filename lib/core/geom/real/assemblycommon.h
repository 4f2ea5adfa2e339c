// The code that every assembly class shares over its part class: the record writer and
// reader with the checks of read maps, and the queries answered by asking each part.
// Failures are thrown with the including class's source name, passed in as file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../assoc/assocread.h"
#include "box.h"
#include "exception.h"
#include "geom.h"
#include "geomutil.h"
#include "prop.h"
#include "qnvecalloc.h"
#include "serializable.h"
#include "serialstream.h"
#include "transform.h"

namespace qngeom::assembly {

template <class Part> using PartList = std::vector<std::shared_ptr<Part>>;

// The record "compat" values that write the old layout.
inline bool isOldCompat(qnbase::Prop& prop) {
    prop.check("compat", true);
    const std::string compat = prop.getString("compat");
    return compat == "3.5a" || compat == "4.0" || compat == "4.0a";
}

// What an assembly record holds, read before anything of the assembly changes.
template <class Part> struct Record {
    int version = 0;
    int type = -1;
    bool voidsLabeled = false;
    double gtol = 0.0, resTol = 0.0;
    PartList<Part> parts;
    PartToAssemblyMap maps;
};

// Writes the assembly record: version (oldVersion or newVersion), type, the void flag (new
// only), gtol, resTol, the parts as whole objects, the part-to-assembly maps (old records
// without the parts' void entries) and the attribute block.
template <class Part>
void writeRecord(OSerialStream& os, qnbase::Prop& prop, const Geom& self, const PartList<Part>& parts,
                 const qnvec::Vector<int>& partVoids, const PartToAssemblyMap& part2ass, int oldVersion,
                 int newVersion) {
    const bool old = isOldCompat(prop);
    const int sdim = self.getSdim();
    os << (old ? oldVersion : newVersion);
    os.addComment("version");
    os << self.getType();
    os.addComment("type");
    if (!old) {
        os << self.voidsAreLabeled();
        os.addComment("voidsLabeled");
    }
    os << self.getGTol();
    os.addComment("gtol");
    os << self.getResTol();
    os.addComment("resTol");
    os.addComment("");
    os << static_cast<int>(parts.size());
    os.addComment("number of geoms");
    os.addComment("Geoms");
    for (const auto& part : parts) {
        part->serialize(os, prop);
        os.addComment("");
    }
    os.addComment("Map from part to assembly indices");
    for (int d = 0; d <= sdim; ++d)
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const auto& list = part2ass[static_cast<std::size_t>(d)][k];
            const std::size_t skip = old && d == sdim ? static_cast<std::size_t>(partVoids[k]) : 0;
            os << static_cast<int>(list.size() - skip);
            os.addComment("number of entities");
            for (std::size_t i = skip; i < list.size(); ++i) os << list[i];
            os.addComment("");
        }
    self.serializeAttributes(os, prop);
}

// Reads the record up to the maps (the attribute block is left to the caller); records older
// than mapsVersion hold no maps and leave them empty. Versions outside 0..maxVersion throw
// "Incompatible_native_file_version"; parts of another class fail as cast fails.
template <class Part, class Cast>
Record<Part> readRecord(ISerialStream& is, int sdim, int maxVersion, int voidsVersion, Cast cast,
                        const std::string& file, int mapsVersion = 0) {
    Record<Part> r;
    is >> r.version;
    if (r.version < 0 || r.version > maxVersion)
        throw qnbase::Exception(file, __LINE__, "Incompatible_native_file_version", "Version", r.version);
    is >> r.type;
    if (r.version >= voidsVersion) is >> r.voidsLabeled;
    is >> r.gtol >> r.resTol;
    // The least a part takes: its class identifier and its version.
    const qnserial::CountRead nParts = assocread::readCount(is, 8, file, __LINE__);
    for (int k = 0; k < nParts.count; ++k)
        r.parts.push_back(cast(geom_cast(qnbase::Serializable::deserializePolymorphic(is))));
    if (r.version < mapsVersion) return r;
    r.maps.assign(static_cast<std::size_t>(sdim) + 1, std::vector<qnvec::Vector<int>>(r.parts.size()));
    for (int d = 0; d <= sdim; ++d)
        for (std::size_t k = 0; k < r.parts.size(); ++k) {
            const qnserial::CountRead c = assocread::readCount(is, 2, file, __LINE__);
            auto& list = r.maps[static_cast<std::size_t>(d)][k];
            qnserial::readCounted(list, c, [&](std::size_t first, int n) {
                for (int i = 0; i < n; ++i) is >> list[first + static_cast<std::size_t>(i)];
            });
        }
    return r;
}

// Checks maps read from outside against the parts: part k's list of dimension d has the
// part's count of entities (domains: voids + domains + 1, or domains + 1 when withVoids is
// false) and every value lies in the assembly's numbering of d (counts summed over the
// parts; domains -nVoids..domains). A mismatch throws "Internal_geometry_error" naming part
// and dimension.
template <class Part>
void checkMaps(const PartList<Part>& parts, const PartToAssemblyMap& maps, int sdim, bool withVoids, int nVoids,
               const std::string& file) {
    for (int d = 0; d <= sdim; ++d) {
        std::int64_t total = 0;
        for (const auto& part : parts) total += d == sdim ? part->getNumDom() : part->getNumEnt(d);
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const Part& part = *parts[k];
            const std::int64_t expected = d == sdim ? static_cast<std::int64_t>(part.getNumDom()) + 1 +
                                                          (withVoids ? part.getNumFiniteVoids() : 0)
                                                    : part.getNumEnt(d);
            const auto& list = maps[static_cast<std::size_t>(d)][k];
            if (static_cast<std::int64_t>(list.size()) != expected)
                throw qnbase::Exception(file, __LINE__, "Internal_geometry_error", "Part", static_cast<int>(k),
                                        "Map of dimension " + std::to_string(d) + " does not match the part");
            const std::int64_t lo = d == sdim ? -static_cast<std::int64_t>(nVoids) : 0;
            const std::int64_t hi = d == sdim ? total : total - 1;
            for (int value : list)
                if (value < lo || value > hi)
                    throw qnbase::Exception(file, __LINE__, "Internal_geometry_error", "Part", static_cast<int>(k),
                                            "Map of dimension " + std::to_string(d) + " outside the assembly");
        }
    }
}

// Up and down labels of the boundary entities (dimension sdim - 1) in assembly labels;
// upDownOf(part, index) gives the entity's (up, down) in its part.
template <class Part, class UpDownOf>
void upDownExt(const PartList<Part>& parts, const qnvec::Vector<int>& partVoids, const PartToAssemblyMap& part2ass,
               const AssemblyToPartMap& ass2part, int sdim, UpDownOf upDownOf, Array<int, 2>& out,
               const std::string& file) {
    const auto& entities = ass2part[static_cast<std::size_t>(sdim) - 1];
    const auto& domains = part2ass[static_cast<std::size_t>(sdim)];
    out.resize(2, static_cast<int>(entities.size()));
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const auto [p, j] = entities[i];
        if (p < 0 || static_cast<std::size_t>(p) >= parts.size())
            throw qnbase::Exception(file, __LINE__, "Internal_geometry_error", "Part", p, "Part outside the assembly");
        const auto [up, down] = upDownOf(*parts[static_cast<std::size_t>(p)], j);
        const auto& list = domains[static_cast<std::size_t>(p)];
        const std::int64_t f = partVoids[static_cast<std::size_t>(p)];
        for (const auto& [row, label] : {std::pair<int, int>{0, up}, std::pair<int, int>{1, down}}) {
            const std::int64_t at = f + label;
            if (at < 0 || static_cast<std::uint64_t>(at) >= list.size())
                throw qnbase::Exception(file, __LINE__, "Internal_geometry_error", "Part", p,
                                        "Part label outside the part's domain map");
            out(row, static_cast<int>(i)) = list[static_cast<std::size_t>(at)];
        }
    }
}

template <class Part> std::shared_ptr<Box> makeBox(const PartList<Part>& parts, GeomMesh::BoxType type) {
    auto box = std::make_shared<Box>();
    for (const auto& part : parts) box->extend(*part->getCoordBox(type));
    return box;
}

// Domain dom of the assembly asked of its part; a domain outside 1..getNumDom throws
// "Invalid_domain_number".
template <class Part>
void subMinMaxCoord(const PartList<Part>& parts, const AssemblyToPartMap& ass2part, const Geom& self, int dom,
                    Array<double, 2>& min, Array<double, 2>& max, GeomMesh::BoxType type, const std::string& file) {
    if (dom < 1 || dom > self.getNumDom())
        throw qnbase::Exception(file, __LINE__, "Invalid_domain_number", "Domain", dom);
    const auto [p, label] = ass2part[static_cast<std::size_t>(self.getSdim())]
                                    [static_cast<std::size_t>(self.getNumFiniteVoids() + dom)];
    parts[static_cast<std::size_t>(p)]->getSubMinMaxCoord(label, min, max, type);
}

// 114345, then h = 31 h + the part's checksum per part, in wrapping 64-bit arithmetic.
template <class Part> std::uint64_t checkSum(const PartList<Part>& parts) {
    std::uint64_t h = 114345;
    for (const auto& part : parts) h = h * 31 + part->calculateCheckSum();
    return h;
}

template <class Part> void transform(const PartList<Part>& parts, const Transform& t, qnbase::Prop& in, qnbase::Prop& out) {
    for (const auto& part : parts) static_cast<Geom&>(*part).transform(t, in, out);
}

template <class Part, class Cast> PartList<Part> duplicateParts(const PartList<Part>& parts, Cast cast) {
    PartList<Part> out;
    out.reserve(parts.size());
    for (const auto& part : parts) out.push_back(cast(part->duplicate()));
    return out;
}

template <class Part> bool isSolid(const PartList<Part>& parts) {
    for (const auto& part : parts)
        if (!part->isSolid()) return false;
    return true;
}

template <class Part> int numFreeIsolEnt(const PartList<Part>& parts, int dim) {
    int n = 0;
    for (const auto& part : parts) n += part->getNumFreeIsolEnt(dim);
    return n;
}

}  // namespace qngeom::assembly

namespace qngeom::assembly {

// As upDownExt, the labels read from each part's own getUpDownExt, asked once per part into
// one buffer and written at the part's assembly numbers (the maps are inverse, as their
// checks ensure, so every boundary entity is written once).
template <class Part>
void upDownExtOfParts(const PartList<Part>& parts, const qnvec::Vector<int>& partVoids,
                      const PartToAssemblyMap& part2ass, const AssemblyToPartMap& ass2part, int sdim,
                      Array<int, 2>& out, const std::string& file) {
    const auto bnd = static_cast<std::size_t>(sdim) - 1;
    const std::int64_t n = static_cast<std::int64_t>(ass2part[bnd].size());
    const auto& domains = part2ass[static_cast<std::size_t>(sdim)];
    out.resize(2, static_cast<int>(n));
    Array<int, 2> ud;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        parts[p]->getUpDownExt(ud);
        const auto& numbers = part2ass[bnd][p];
        if (ud.extent(1) != numbers.size())
            throw qnbase::Exception(file, __LINE__, "Internal_geometry_error", "Part", static_cast<int>(p),
                                    "Part's up and down labels do not match its map");
        const auto& list = domains[p];
        const std::int64_t f = partVoids[p];
        for (std::size_t j = 0; j < numbers.size(); ++j) {
            const int i = numbers[j];
            if (i < 0 || i >= n)
                throw qnbase::Exception(file, __LINE__, "Internal_geometry_error", "Part", static_cast<int>(p),
                                        "Entity outside the assembly");
            for (int row = 0; row < 2; ++row) {
                const std::int64_t at = f + ud(row, static_cast<int>(j));
                if (at < 0 || static_cast<std::uint64_t>(at) >= list.size())
                    throw qnbase::Exception(file, __LINE__, "Internal_geometry_error", "Part", static_cast<int>(p),
                                            "Part label outside the part's domain map");
                out(row, i) = list[static_cast<std::size_t>(at)];
            }
        }
    }
}

// The finite-void counts of the parts and their sum.
template <class Part> void partVoidCounts(const PartList<Part>& parts, qnvec::Vector<int>& voids, int& total) {
    voids.resize(parts.size());
    total = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        voids[k] = parts[k]->getNumFiniteVoids();
        total += voids[k];
    }
}

// Per dimension 0..sdim the count of every part (sdim: domains) and per part its finite voids,
// as buildAssemblyIndexMapsByDim takes them.
template <class Part>
void partCounts(const PartList<Part>& parts, int sdim, std::vector<std::vector<int>>& counts, std::vector<int>& voids) {
    counts.assign(static_cast<std::size_t>(sdim) + 1, std::vector<int>(parts.size()));
    voids.assign(parts.size(), 0);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        for (int d = 0; d < sdim; ++d) counts[static_cast<std::size_t>(d)][k] = parts[k]->getNumEnt(d);
        counts[static_cast<std::size_t>(sdim)][k] = parts[k]->getNumDom();
        voids[k] = parts[k]->getNumFiniteVoids();
    }
}

// The checks of the constructor from parts and maps: no part missing or with finite voids, one
// map per dimension 0..sdim for every part; then the maps copied into part2ass and checked
// against the parts (checkMaps without voids). Throws "Internal_geometry_error" naming the part.
template <class Part, class Maps>
void givenMaps(const PartList<Part>& parts, const Maps& maps, int sdim, PartToAssemblyMap& part2ass,
               const std::string& file) {
    const auto nDims = static_cast<std::size_t>(sdim) + 1;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (!parts[k])
            throw qnbase::Exception(file, __LINE__, "Internal_geometry_error", "Part", static_cast<int>(k), "Missing part");
        if (parts[k]->getNumFiniteVoids() != 0)
            throw qnbase::Exception(file, __LINE__, "Internal_geometry_error", "Part", static_cast<int>(k),
                                    "Part with finite voids in given maps");
        if (k >= maps.size() || maps[k].size() != nDims)
            throw qnbase::Exception(file, __LINE__, "Internal_geometry_error", "Part", static_cast<int>(k),
                                    "No map per dimension for the part");
    }
    PartToAssemblyMap copied(nDims, std::vector<qnvec::Vector<int>>(parts.size()));
    for (std::size_t k = 0; k < parts.size(); ++k)
        for (std::size_t d = 0; d < nDims; ++d) copied[d][k].assign(maps[k][d].begin(), maps[k][d].end());
    checkMaps(parts, copied, sdim, false, 0, file);
    part2ass.swap(copied);
}

// An assembly built from parts holds every one of them: a missing part is
// "Internal_geometry_error" naming its position.
template <class Part> void requireParts(const PartList<Part>& parts, const std::string& file) {
    for (std::size_t k = 0; k < parts.size(); ++k)
        if (!parts[k])
            throw qnbase::Exception(file, __LINE__, "Internal_geometry_error", "Part", static_cast<int>(k), "Missing part");
}

// The tolerances of an assembly made from given maps: its own, widened to those of its parts.
template <class Part> void widenTolerances(const PartList<Part>& parts, double& gtol, double& resTol) {
    for (const auto& part : parts) {
        gtol = std::max(gtol, part->getGTol());
        resTol = std::max(resTol, part->getResTol());
    }
}

// The assembly-to-part maps of given part-to-assembly maps, checked one-to-one against geom.
inline void numberGivenMaps(const Geom& geom, const qnvec::Vector<int>& partVoids, int nVoids,
                            const PartToAssemblyMap& part2ass, AssemblyToPartMap& ass2part, const std::string& file) {
    initAss2partIx(partVoids, nVoids, part2ass, ass2part);
    if (!checkAss2partIx(geom, partVoids, nVoids, part2ass, ass2part))
        throw qnbase::Exception(file, __LINE__, "Internal_geometry_error", "Given maps are not one-to-one");
}

// An assembly made from parts and given part-to-assembly maps: the maps checked against the
// parts, no finite voids, the inverse maps numbered and checked one-to-one against geom, gtol
// and resTol widened to those of the parts (geom sets them). The references are geom's members.
template <class Part, class Maps>
void fromGivenMaps(const Geom& geom, const PartList<Part>& parts, const Maps& maps, int sdim,
                   PartList<Part>& ownParts, qnvec::Vector<int>& partVoids, int& nVoids,
                   PartToAssemblyMap& part2ass, AssemblyToPartMap& ass2part, double& gtol, double& resTol,
                   const std::string& file) {
    givenMaps(parts, maps, sdim, part2ass, file);
    ownParts = parts;
    partVoids.assign(parts.size(), 0);
    nVoids = 0;
    widenTolerances(parts, gtol, resTol);
    numberGivenMaps(geom, partVoids, nVoids, part2ass, ass2part, file);
}

// The part of an assembly at position p; outside the parts "Internal_geometry_error".
template <class Part> const std::shared_ptr<Part>& partAt(const PartList<Part>& parts, int p, const std::string& file) {
    if (p < 0 || static_cast<std::size_t>(p) >= parts.size())
        throw qnbase::Exception(file, __LINE__, "Internal_geometry_error", "Part", p, "Part outside the assembly");
    return parts[static_cast<std::size_t>(p)];
}

}  // namespace qngeom::assembly
