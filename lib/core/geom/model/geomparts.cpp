// The assembly side of the geometry base: composing one part of an assembly with further
// objects and taking an assembly apart into its parts.
#include "geom.h"

#include <memory>
#include <numeric>
#include <vector>

#include "geom1assembly.h"
#include "geom2assembly.h"
#include "geom2virtual.h"
#include "geom3assembly.h"
#include "geom3virtual.h"
#include "geomassembly.h"
#include "prop.h"

#include "geomsource.h"

// Composes one part of an assembly with further objects, and takes an assembly apart into selected
// parts. The composition goes to the virtual implementation as soon as the assembly or an input is
// virtual, and to the real one otherwise. getParts extracts the parts one by one through the cast
// that fits the dimension and kind, and merges their entity maps into two tables that tell for
// each entity of the assembly its part and its index there.
std::shared_ptr<Geom> Geom::compAssemblyPart(std::shared_ptr<Geom>& assembly, int part,
                                             std::vector<std::shared_ptr<Geom>>& inputs, qnbase::Prop& in,
                                             qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    TAVREL_ASSERT(assembly);
    const int sdim = assembly->getSdim();
    bool isVirtual = assembly->isVirtual();
    for (const auto& g : inputs) {
        TAVREL_ASSERT(g && g->getSdim() == sdim);
        if (g->isVirtual()) {
            isVirtual = true;
            break;
        }
    }
    if (isVirtual) {
        if (sdim == 2) {
            auto v = std::make_shared<Geom2Virtual>();
            v->compAssemblyPartVirtual(assembly, part, inputs, in, out, runInfo);
            return v;
        }
        TAVREL_ASSERT(sdim == 3);
        auto v = std::make_shared<Geom3Virtual>();
        v->compAssemblyPartVirtual(assembly, part, inputs, in, out, runInfo);
        return v;
    }
    return GeomAssembly::compAssemblyPartReal(geomassembly_cast(assembly), part, inputs, in, out, runInfo);
}

void Geom::getParts(qnbase::Prop& in, qnbase::Prop& out, std::vector<std::shared_ptr<Geom>>& parts) const {
    in.check("part", true);
    std::vector<int> selection;
    if (in.isString("part")) {
        // Any other string leaves the selection empty; the result is then no parts and tables
        // filled with -1.
        if (in.getString("part") == "all") {
            selection.resize(static_cast<std::size_t>(std::max(getNumParts(), 0)));
            std::iota(selection.begin(), selection.end(), 0);
        }
    } else {
        const auto list = in.getVectorInt("part");
        selection.assign(list.begin(), list.end());
    }

    const int sdim = getSdim();
    // The part maps of a virtual geometry run over the entities a mesher sees (mesh-control
    // entities included), those of a real one over its entities: the lists follow them.
    std::vector<int> counts;
    getNEntMesh(counts);
    qnbase::Vec2Int toPart(static_cast<std::size_t>(sdim) + 1), toIndex(static_cast<std::size_t>(sdim) + 1);
    for (int d = 0; d <= sdim; ++d) {
        // Dimensions that getNEntMesh does not report fall back to the plain entity count. The
        // value -1 stays for entities that lie in no selected part.
        const int n = static_cast<std::size_t>(d) < counts.size() ? counts[static_cast<std::size_t>(d)] : getNumEnt(d);
        toPart[static_cast<std::size_t>(d)].assign(static_cast<std::size_t>(std::max(n, 0)), -1);
        toIndex[static_cast<std::size_t>(d)].assign(static_cast<std::size_t>(std::max(n, 0)), -1);
    }

    // The 1-D cast takes a shared pointer: one that does not own this object.
    const std::shared_ptr<Geom> self(std::shared_ptr<Geom>(), const_cast<Geom*>(this));
    // The parts are collected here and swapped in at the end, so an exception during extraction
    // leaves the caller's list unchanged.
    std::vector<std::shared_ptr<Geom>> extracted(selection.size());
    for (std::size_t j = 0; j < selection.size(); ++j) {
        const int p = selection[j];
        std::vector<std::vector<int>> maps;
        if (sdim == 1)
            extracted[j] = geom1assembly_cast(self)->extractPart(p, maps);
        else if (sdim == 2)
            extracted[j] = isVirtual() ? geom2virtual_cast(*this).extractPart(p, maps)
                                       : geom2assembly_cast(*this).extractPart(p, maps);
        else
            extracted[j] = isVirtual() ? geom3virtual_cast(*this).extractPart(p, maps)
                                       : geom3assembly_cast(*this).extractPart(p, maps);
        // The sizes are checked before the loops, because the map of the part is used directly as
        // an index into the tables.
        if (maps.empty()) QN_THROW("Internal_geometry_error", "Part", p, "Empty entity map of the extracted part");
        if (maps.size() > toPart.size())
            QN_THROW("Internal_geometry_error", "Part", p, "Entity map of more dimensions than the object");
        for (std::size_t d = 0; d < maps.size(); ++d) {
            if (maps[d].size() > toPart[d].size())
                QN_THROW("Internal_geometry_error", "Part", p, "Entity map of more entities than the object");
            for (std::size_t k = 0; k < maps[d].size(); ++k) {
                // A negative entry means that the entity has no counterpart in this part, so what
                // an earlier part stored must not be overwritten.
                if (maps[d][k] < 0) continue;
                // Stores the position in the selection, not the part number: for selection {2, 0},
                // entities of part 2 get 0 and those of part 0 get 1. An entity found in several
                // selected parts keeps the last one.
                toPart[d][k] = static_cast<int>(j);
                toIndex[d][k] = maps[d][k];
            }
        }
    }
    parts.swap(extracted);
    out.setVector2Int("entToGeomPart", toPart);
    out.setVector2Int("entToIndexInPart", toIndex);
}
