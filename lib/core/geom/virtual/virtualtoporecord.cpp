// The native-file record of qngeom::VirtualTopo: its writer, its reader of versions 0 to 5
// and the completion of a topology read from an old record.
#include "virtualtopo.h"

#include <algorithm>
#include <string>

#include "../assoc/assocread.h"
#include "exception.h"
#include "geom3.h"
#include "geom3real.h"
#include "geomreal.h"
#include "geomvirtual.h"
#include "prop.h"
#include "serializable.h"

#undef QN_SRC
#define QN_SRC (std::string("virtualtopo"))

namespace qngeom {

namespace {

// Written into new records, and also the highest version the reader accepts. convertOldVersion
// compares against it too, so raising it makes records of version 5 go through the edge check
// there.
constexpr int c_recordVersion = 5;
// The least an entity text takes in either stream kind: a length and one character.
constexpr std::uint64_t c_minEntityBytes = 2;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The dimensions of the entity blocks in record order with their names.
struct Block {
    int dim;
    const char* count;
    const char* title;
};

// The writer and the reader both loop over this list, so its order is part of the file format. In
// 2-D the faces are left out because dimension 2 is already the domain block.
std::vector<Block> blocks(int sdim) {
    std::vector<Block> out = {{0, "number of vertices", "Vertices"}, {1, "number of edges", "Edges"}};
    if (sdim == 3) out.push_back({2, "number of faces", "Faces"});
    out.push_back({sdim, "number of domains", "Domains"});
    return out;
}

// The comment after the collapsed set of dimension d.
const char* collapsedComment(int sdim, int d) {
    // Tested first, so that dimension 2 is named "domains" in 2-D and "faces" in 3-D.
    if (d == sdim) return "domains";
    if (d == 1) return "edges";
    if (d == 2) return "faces";
    return nullptr;
}

bool refusedCompat(const std::string& compat) {
    return compat == "3.5a" || compat == "4.0" || compat == "4.0a" || compat == "4.2a" || compat == "4.3b";
}

[[noreturn]] void parseError(const std::string& detail) { QN_THROW("Error_parsing_file", detail); }

// Old files spell the merged-vertex tag "Merg".
void renameOldMergedTag(std::string& text) {
    // Both tags have four characters, so the rest of the text keeps its positions and the search
    // can go on right behind the replaced tag.
    for (std::size_t p = text.find("Merg"); p != std::string::npos; p = text.find("Merg", p + 4))
        text.replace(p, 4, "MerV");
}

} // namespace

// Writes version, entity blocks, collapsed sets and physics counts, in the order deserializeRaw
// reads them; a change here needs a new version and a matching branch there.
void VirtualTopo::serializeRaw(OSerialStream& os, qnbase::Prop& prop) const {
    prop.check("compat", true);
    const std::string compat = prop.getString("compat");
    if (refusedCompat(compat))
        QN_THROW("Internal_geometry_error", "compat", compat,
                 "A virtual topology cannot be written in the format of this program version.");
    // Checked before the first write, so an uninitialised topology leaves no partial record.
    // collapsedEnt has one list fewer than the others: vertices have no collapsed set, and
    // dimension d sits at d - 1.
    if (sdim < 1 || meshEnt.size() != at(sdim + 1) || collapsedEnt.size() != at(sdim) ||
        numPhysicsEnt.size() != at(sdim + 1))
        QN_THROW("Internal_geometry_error", "The virtual topology is not initialised.");
    os << c_recordVersion;
    os.addComment("version");
    std::string text;
    for (const Block& b : blocks(sdim)) {
        const VirtualEntList& list = meshEnt[at(b.dim)];
        os << static_cast<int>(list.size());
        os.addComment(b.count);
        os.addComment(b.title);
        for (const VirtualEntPtr& e : list) {
            text.clear();
            e->writeText(text);
            os << text;
            os.addComment("");
        }
    }
    os.addComment("Collapsed entities");
    qnvec::Vector<int> values;
    for (int d = 1; d <= sdim; ++d) {
        const std::set<int>& set = collapsedEnt[at(d - 1)];
        values.assign(set.begin(), set.end());
        os << values;
        if (const char* c = collapsedComment(sdim, d)) os.addComment(c);
    }
    os.addComment("Physics entities");
    os << numPhysicsEnt;
    os.addComment("");
}

// Needs sdim and numRealEnt from the real geometry, since the record holds neither and the checks
// at the end compare against them. The lists are filled first and checked afterwards, so after a
// throw the object may hold unchecked data.
void VirtualTopo::deserializeRaw(ISerialStream& is) {
    int stored = 0;
    is >> stored;
    if (stored < 0 || stored > c_recordVersion) QN_THROW("Incompatible_native_file_version", "Version", stored);
    if (sdim < 1 || numRealEnt.size() != at(sdim + 1))
        QN_THROW("Internal_geometry_error", "The virtual topology is not initialised from its real geometry.");
    version = stored;
    meshEnt.assign(at(sdim + 1), {});
    std::string text;
    for (const Block& b : blocks(sdim)) {
        const qnserial::CountRead c = assocread::readCount(is, c_minEntityBytes, QN_SRC, __LINE__);
        VirtualEntList& list = meshEnt[at(b.dim)];
        // A count that is not bounded reserves at most one chunk, and the list then grows with the
        // entities really read. A damaged count therefore cannot claim a huge block of memory up
        // front.
        list.reserve(c.bounded ? at(c.count) : std::min<std::size_t>(at(c.count), qnserial::c_countChunk));
        for (int i = 0; i < c.count; ++i) {
            is >> text;
            if (b.dim == 0 && stored <= 1) renameOldMergedTag(text);
            std::size_t pos = 0;
            list.push_back(readVirtualEnt(text, pos));
        }
    }
    collapsedEnt.assign(at(sdim), {});
    // Version 0 has neither collapsed sets nor physics counts, so every entity that is not ignored
    // becomes a physics entity. This relies on meshEnt having been filled above.
    if (stored == 0) {
        numPhysicsEnt.assign(at(sdim + 1), 0);
        for (int d = 0; d <= sdim; ++d) numPhysicsEnt[at(d)] = getNEntMesh(d);
    } else {
        qnvec::Vector<int> values;
        for (int d = 1; d <= sdim; ++d) {
            is >> values;
            collapsedEnt[at(d - 1)].insert(values.begin(), values.end());
        }
        // Versions 3 and 4 carry further lists that are read and dropped to bring the stream to
        // the physics counts. In 3-D that is three lists for version 3 and four for version 4.
        const int extra = stored == 3 ? sdim : stored == 4 ? sdim + 1 : 0;
        for (int k = 0; k < extra; ++k) is >> values;
        is >> numPhysicsEnt;
        // The size must be right before the loop below indexes the counts by dimension.
        if (numPhysicsEnt.size() != at(sdim + 1)) parseError("Incorrect number of physics entities.");
    }

    // File data: nothing read is used as an index or a size before it is checked.
    RealEntList reals;
    for (int d = 0; d <= sdim; ++d) {
        const VirtualEntList& list = meshEnt[at(d)];
        const int real = numRealEnt[at(d)];
        // The entities that are not ignored, all before the ignored tail.
        int n = 0;
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (!list[k]->isIgnored()) {
                // n equals k as long as no ignored entity has come before. After two kept entities
                // and one ignored, a kept one at k = 3 meets n = 2 and is refused.
                if (at(n) != k)
                    parseError(getEntTypeName(sdim, d, false) + " " + std::to_string(k + 1) +
                               ": a non-ignored entity stands after an ignored one.");
                ++n;
            }
            reals.clear();
            list[k]->getAllRealEnt(true, reals);
            // -1 is accepted because it marks a lost real entity, as removeLostEnt expects;
            // anything lower, or at or above the real count, is refused.
            for (const auto& r : reals)
                if (r.first < -1 || r.first >= real)
                    parseError(getEntTypeName(sdim, d, false) + " " + std::to_string(k + 1) + ": real entity " +
                               std::to_string(r.first) + " lies outside the " + std::to_string(real) +
                               " real entities.");
        }
        // Physics entities lead the list and cannot reach into the ignored tail: with six
        // entities, two of them ignored, a count of 5 is refused.
        if (numPhysicsEnt[at(d)] < 0 || numPhysicsEnt[at(d)] > n)
            parseError(getEntTypeName(sdim, d, false) + "s: the number of physics entities " +
                       std::to_string(numPhysicsEnt[at(d)]) + " lies outside the " + std::to_string(n) +
                       " entities that are not ignored.");
    }
    for (int d = 1; d <= sdim; ++d) {
        const int real = numRealEnt[at(d)];
        for (int r : collapsedEnt[at(d - 1)])
            if (r < 0 || r >= real)
                parseError("Collapsed " + getEntTypeName(sdim, d, true) + " " + std::to_string(r) +
                           " lies outside the " + std::to_string(real) + " real entities.");
    }
}

// Runs after deserializeRaw, whose stored version decides what is completed. The physics rebuild
// is done for every version, the collapsed sets only for version 0 in 3-D.
void VirtualTopo::convertOldVersion(GeomVirtual& geom) {
    if (version < c_recordVersion && sdim == 3) {
        RealEntParts parts;
        for (std::size_t k = 0; k < meshEnt[1].size(); ++k) {
            parts.clear();
            // The parts are discarded; the call just shows whether the edge can be expressed that
            // way. Doing this before the rebuild gives an error that names the edge while the
            // lists are still as read.
            try {
                meshEnt[1][k]->getRealEntParts(parts);
            } catch (const qnbase::Exception&) {
                QN_THROW("Unsupported_virtual_geometry", "Edge", static_cast<int>(k) + 1,
                         "An edge of an old record has a form that this version cannot represent.");
            }
        }
    }
    // Empty keep lists and shrink set, as in updatePhysicsEnt. It also refreshes realToVirt, which
    // the search below depends on.
    buildPhysicsEnt(std::vector<qnvec::Vector<int>>(at(sdim)), true, geom);
    if (version != 0 || sdim != 3) return;

    // Version 0 did not store the collapsed sets: a real face or domain that no entity holds
    // was collapsed.
    for (int d = 2; d <= 3; ++d) {
        std::set<int>& collapsed = collapsedEnt[at(d - 1)];
        const RealToVirtMap& map = realToVirt[at(d)];
        for (int i = 0; i < numRealEnt[at(d)]; ++i)
            if (map.get(i) == -1) collapsed.insert(i);
    }
    std::set<int>& edges = collapsedEnt[0];
    edges.clear();
    // Edges are gathered from what the edge entities themselves report as collapsed, then extended
    // by those bordering a collapsed face.
    for (const VirtualEntPtr& e : meshEnt[1]) e->addCollapsedRealEnt(edges);
    const Geom3& real = geom3real_cast(geom.geomRealConstRef().geomReal());
    std::vector<Geom3::EdgAdjFac> edgFac;
    real.getEdgFac(edgFac);
    // Filled by the loop above, so the faces must be settled before the edges.
    const std::set<int>& faces = collapsedEnt[1];
    for (std::size_t r = 0; r < edgFac.size(); ++r)
        for (const auto& f : edgFac[r])
            if (faces.count(f.first)) {
                // One collapsed neighbour is enough: real edge 7 between faces 2 and 5 is entered
                // if face 5 is collapsed, whatever face 2 is.
                edges.insert(static_cast<int>(r));
                break;
            }
}

} // namespace qngeom
