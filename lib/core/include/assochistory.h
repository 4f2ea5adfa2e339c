// AssocHistory, the associations of an operation's output from each of its parents, and the
// small exported origin records AssocEntOrigin and AssocEntHist.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <utility>
#include <vector>

#include "array.h"
#include "geomassoc.h"
#include "tvgeom_export.h"

class Geom;

// The association history of an operation's output: ordered entries, each a parent index (the
// parent's position among the operation's inputs) and the association from that parent's
// entities to the output's. Several entries may name one parent.
//
// Copy construction copies every association (deep); assignment copies the list and shares
// the associations. Histories travel as std::shared_ptr<AssocHistory>. Failures are
// qnbase::Exception with source "assochistory" ("Tavrel_assertion_failure" for entries and
// lists that do not fit, "Internal_geometry_error" and "Incompatible_native_file_version" for
// the serialized form); those of reading an association come from "geomassoc".
class TVGEOM_API AssocHistory {
public:
    using Entry = std::pair<int, std::shared_ptr<qngeom::GeomAssoc>>;
    using IntVector = qnvec::Vector<int>;

    // Version of the serialized form written by the geometry manager and the attribute.
    static constexpr std::uint32_t VERSION = 2;

    AssocHistory(const AssocHistory& other);
    AssocHistory& operator=(const AssocHistory& other);
    ~AssocHistory();

    // One entry (0, map), the map shared.
    explicit AssocHistory(const std::shared_ptr<qngeom::GeomAssoc>& map);
    // One entry per parent index, each with a new empty association of sdim dimensions.
    AssocHistory(const std::vector<int>& parentIndices, int sdim);
    // The entries as given, maps shared.
    explicit AssocHistory(const std::vector<Entry>& entries);
    // Entry (i, maps[i]) for every non-empty maps[i]; empty ones are skipped, keeping the
    // indices of the others.
    explicit AssocHistory(const std::vector<std::shared_ptr<qngeom::GeomAssoc>>& maps);
    // Entry (i, a transposed copy of inputs[i]'s association, getGeomAssoc) for every input
    // that carries one; the others (empty pointers too) are skipped, keeping the indices.
    explicit AssocHistory(const std::vector<std::shared_ptr<Geom>>& inputs);
    // Entries (0 .. count - 1), each with a new empty association of sdim dimensions.
    AssocHistory(int count, int sdim);
    // Reads the serialized form (see the source); ints left over throw
    // "Internal_geometry_error".
    AssocHistory(int version, const IntVector& data);

    int getNParents() const { return static_cast<int>(parentMaps_.size()); }
    // The parent index of entry i; an i outside the list throws "Tavrel_assertion_failure".
    int getParentIndex(int i) const;
    // The association of entry i; an i outside the list throws "Tavrel_assertion_failure".
    const std::shared_ptr<qngeom::GeomAssoc>& getParentMap(int i) const;

    // With exactly one entry A: the entries become earlier's (its parent indices), each with a
    // new association composeAssoc(A, earlier's association). earlier may be this history.
    void preCompose(const AssocHistory& earlier);
    // One association per entry, applied before the entry's: entry i gets a new association
    // composeAssoc(entry i's, maps[i]).
    void preCompose(const std::vector<std::shared_ptr<qngeom::GeomAssoc>>& maps);
    // With exactly two entries A0, A1 and an odd number of entries in h: the entries become
    // h's, entry i composeAssoc(A1, h's i), and entry 2 baseIndex then has A0 added.
    void extrudeCompose(const AssocHistory& h, int baseIndex);
    // appendExtraDomainMap on every entry's association.
    void appendExtraDomainAssocHistory();
    // The output entities of dimension d with a nonzero flag change orientation in every entry.
    void swapOutEntities(int d, const std::vector<int>& flags);
    // setAssocMapFromTriplet on entry i's association.
    void fromTriplet(int i, int p, int q, const Sparse::IndexVector& rowIdx, const Sparse::IndexVector& colIdx,
                     const Sparse::DoubleVector& vals, int rows, int cols);
    // Relates output domains to each parent's domains from a common list of positions:
    // outDom[i] is the output domain at position i and inDom[e](i) parent e's domain there
    // (values <= 0 mean none); nEnt[e] are parent e's entity counts, its number of domains last.
    // The parent with the fewest domains in the positions relative to its own owns an output
    // domain (its top diagonal map); the other parents' relations to it go to their extra
    // domain maps. Lists of another length than the entries, or a domain outside the counts,
    // throw "Tavrel_assertion_failure".
    void setDomainMap(const std::vector<std::vector<int>>& nEnt, const std::vector<int>& outDom,
                      const std::vector<Array<int, 1>>& inDom, int nOutDom);
    // Per input entity of dimension d of all parents, numbered one after the other in entry
    // order (the exterior column included at the top), the first output entity it maps to, or -1.
    void getMapFromAllParents(std::vector<int>& out, int d) const;
    // Per output entity of dimension d (rows of entry 0's map), the running number of the last
    // input entity, over all parents as above, that maps to it, or -1.
    void getMapToAllParents(std::vector<int>& out, int d) const;

    // Clears out and writes the serialized form of version 0, 1 or 2; another version throws
    // "Internal_geometry_error".
    void getSerialization(int version, IntVector& out) const;

    // "Map from parent j", a line of 18 '=', the association, per entry.
    void toStream(std::ostream& os) const;
    // "(" the association's sizes ")" per entry, separated by blanks.
    void sizeToStream(std::ostream& os) const;

private:
    Entry& entry(int i);
    const Entry& entry(int i) const;

    std::vector<Entry> parentMaps_;
};

TVGEOM_API std::ostream& operator<<(std::ostream& os, const AssocHistory& h);

// One origin of an entity: entity is a signed index (~i: entity i reversed); first and third
// are kept for outside users and have no meaning here.
struct TVGEOM_API AssocEntOrigin {
    AssocEntOrigin() = default;
    AssocEntOrigin(int f, int e, int t) : first(f), entity(e), third(t) {}

    int first;
    int entity;
    int third;
};

// The origins of one entity, offered to outside users of the library; nothing here fills them.
class TVGEOM_API AssocEntHist {
public:
    const std::vector<AssocEntOrigin>& ref() const { return origins_; }
    std::vector<AssocEntOrigin>& nonConstRef() { return origins_; }
    void addOrigin(int first, int entity, int third) { origins_.emplace_back(first, entity, third); }
    // Appends other's origins, each entity complemented unless keepOrientation is set.
    void merge(const AssocEntHist& other, bool keepOrientation);
    // Complements the entity of every origin.
    void swap();

private:
    std::vector<AssocEntOrigin> origins_;
};
