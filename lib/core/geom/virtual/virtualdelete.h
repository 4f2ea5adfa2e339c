// The option reading and mask counting that the 2-D and 3-D deletes of virtual geometries share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "array.h"
#include "domadj.h"
#include "exception.h"
#include "geom.h"
#include "prop.h"
#include "tvboolvector.h"
#include "virtualtopo.h"

namespace qngeom::virtualdelete {

inline std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Checks the selection options with their validators (an absent one becomes "none") and the
// integer switches that are given, checked or not, then asserts that nothing else is left
// unchecked. The failures are those of qnbase::Prop.
inline void checkOptions(qnbase::Prop& in, std::initializer_list<const char*> selections,
                         std::initializer_list<const char*> switches) {
    for (const char* name : selections) {
        in.check(name, true);
        if (!in.got(name)) in.setString(name, "none");
    }
    // A switch stored unchecked is validated; an absent one stays absent.
    for (const char* name : switches) in.check(name, false);
    in.assertChecked();
}

// A switch that is on unless given as 0.
inline bool switchOn(const qnbase::Prop& in, const char* name) { return !in.got(name) || in.getInt(name) != 0; }

inline bool isAll(const qnbase::Prop& in, const char* name) {
    return in.isString(name) && in.getString(name) == "all";
}

// The indices of a selection given as a list; none for a string.
inline std::vector<int> listOf(const qnbase::Prop& in, const char* name) {
    if (in.isString(name)) return {};
    const qnbase::VecInt v = in.getVectorInt(name);
    return std::vector<int>(v.begin(), v.end());
}

// Whether some index lies outside [0, n); bad gets the first such.
inline bool outside(const std::vector<int>& list, int n, int& bad) {
    for (int i : list)
        if (i < 0 || i >= n) {
            bad = i;
            return true;
        }
    return false;
}

// Bit i, false past the end of the mask.
inline bool bit(const qnvec::TvBoolVector& mask, int i) { return i >= 0 && at(i) < mask.size() && mask(at(i)); }

// Of the entities of row: how many are set in del, and how many of the others in ign.
struct RowCount {
    int n = 0, deleted = 0, ignored = 0;
};
inline RowCount countRow(const AdjSet& row, const qnvec::TvBoolVector& del, const qnvec::TvBoolVector& ign) {
    RowCount c;
    for (const AdjItem& item : row) {
        ++c.n;
        if (bit(del, item.first))
            ++c.deleted;
        else if (bit(ign, item.first))
            ++c.ignored;
    }
    return c;
}

// Settles the listed entities against the entities of their rows (one dimension up): deleted when all
// of those are deleted, ignored when none or two of them remain, otherwise left as they are and
// reported under warnKey of out.
inline void markListed(const std::vector<int>& listed, const AdjList& rows, const qnvec::TvBoolVector& delUp,
                       const qnvec::TvBoolVector& ignUp, qnvec::TvBoolVector& del, qnvec::TvBoolVector& ign,
                       qnbase::Prop& out, const char* warnKey) {
    std::vector<int> warnings;
    for (int i : listed) {
        const RowCount c = countRow(rows[at(i)], delUp, ignUp);
        const int left = c.n - c.deleted - c.ignored;
        if (c.n == c.deleted)
            del.set(at(i));
        else if (left == 0 || left == 2)
            ign.set(at(i));
        else
            warnings.push_back(i);
    }
    out.setVectorInt(warnKey, qnbase::VecInt(warnings.begin(), warnings.end()));
}

// The first domain number of a row of an entity-to-domain list, -1 for an empty row.
inline int firstDomain(const AdjList& list, int i) {
    if (i < 0 || at(i) >= list.size() || list[at(i)].size() == 0) return -1;
    return list[at(i)].begin()->first;
}

// Domain number dom (from 1) is set in a domain mask.
inline bool domainSet(const qnvec::TvBoolVector& mask, int dom) { return dom > 0 && bit(mask, dom - 1); }

// Whether topo lays exactly the entities of real over it: in every dimension one plain entity
// per real entity, in order, with neither mesh-control, ignored nor collapsed entities. Such a
// geometry answers every adjacency and count as real does. realToVirt is derived from the
// lists, so that its sizes suffice: n plain entities of the real entities 0 to n - 1 give the
// map of each to itself.
inline bool answersAsReal(const VirtualTopo& topo, const Geom& real) {
    const std::size_t dims = at(topo.sdim + 1);
    if (topo.sdim != real.getSdim() || topo.meshEnt.size() != dims || topo.ent.size() != dims ||
        topo.realToVirt.size() != dims)
        return false;
    for (const auto& collapsed : topo.collapsedEnt)
        if (!collapsed.empty()) return false;
    for (int d = 0; d <= topo.sdim; ++d) {
        const VirtualEntList& list = topo.ent[at(d)];
        if (list.size() != at(real.getNumEnt(d)) || topo.meshEnt[at(d)].size() != list.size() ||
            topo.realToVirt[at(d)].size() != list.size())
            return false;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i]->isVirtual() || list[i]->getRealEntIx() != static_cast<int>(i)) return false;
    }
    return true;
}

// The type that Geom::updateType gives g: the highest dimension with free isolated entities,
// or -1 when a lower dimension has some too.
inline int typeByFreeEntities(const Geom& g) {
    int d = g.getSdim();
    while (d >= 0 && g.getNumFreeIsolEnt(d) == 0) --d;
    for (int lower = 0; lower < d; ++lower)
        if (g.getNumFreeIsolEnt(lower) > 0) return -1;
    return d;
}

// The names of the entities between domains (faces in 3-D, edges in 2-D) in a delete.
struct SideNames {
    const char* key;         // the option key listing them
    const char* indexKey;    // the failure key of an index outside them
    const char* param;       // its parameter name (index + 1)
    const char* keptDetail;  // the assertion's detail for a listed one kept without two domains
};

// Domains of "subdomain" and the listed entities between domains (sides: faces in 3-D, edges in
// 2-D; upDown holds each side's two domains, 0 the exterior). A listed side left with one
// remaining domain goes and takes that domain with it, repeated until nothing grows; one
// between two remaining domains is ignored, and "all" ignores every side between two domains.
// With delAdj every side all of whose domains the user listed goes too. Answers the user's
// domains. Failures, with file: "Domain_index_out_of_range" ("Domain" = the number given),
// names.indexKey (names.param = index + 1), "Tavrel_assertion_failure" for a listed side kept
// without two remaining domains.
inline qnvec::TvBoolVector markDomainsAndSides(const qnbase::Prop& in, const SideNames& names, const std::string& file,
                                               int nSides, int nD, const Array<int, 2>& upDown, bool delAdj,
                                               qnvec::TvBoolVector& delDom, qnvec::TvBoolVector& delSide,
                                               qnvec::TvBoolVector& ignSide) {
    if (isAll(in, "subdomain"))
        for (int i = 0; i < nD; ++i) delDom.set(at(i));
    for (int n : listOf(in, "subdomain")) {
        if (n < 1 || n > nD) throw qnbase::Exception(file, __LINE__, "Domain_index_out_of_range", "Domain", n);
        delDom.set(at(n - 1));
    }
    const qnvec::TvBoolVector userDom = delDom;
    const auto up = [&](int s) { return upDown(0, static_cast<std::uint64_t>(s)); };
    const auto down = [&](int s) { return upDown(1, static_cast<std::uint64_t>(s)); };
    if (isAll(in, names.key))
        for (int s = 0; s < nSides; ++s)
            if (up(s) > 0 && down(s) > 0) ignSide.set(at(s));
    const std::vector<int> sides = listOf(in, names.key);
    if (int bad = 0; outside(sides, nSides, bad)) throw qnbase::Exception(file, __LINE__, names.indexKey, names.param, bad + 1);
    const auto remaining = [&](int dom) { return domainSet(delDom, dom) ? 0 : dom; };
    for (bool grown = true; grown;) {
        grown = false;
        for (int s : sides) {
            if (delSide(at(s))) continue;
            const int u = remaining(up(s)), w = remaining(down(s));
            if (u == w) {
                delSide.set(at(s));
            } else if (u == 0 || w == 0) {
                delSide.set(at(s));
                delDom.set(at((u != 0 ? u : w) - 1));
                grown = true;
            }
        }
    }
    for (int s : sides) {
        if (delSide(at(s))) continue;
        if (remaining(up(s)) == 0 || remaining(down(s)) == 0)
            throw qnbase::Exception(file, __LINE__, "Tavrel_assertion_failure", names.param, s + 1, names.keptDetail);
        ignSide.set(at(s));
    }
    if (delAdj)
        for (int s = 0; s < nSides; ++s) {
            const int u = up(s), w = down(s);
            const bool gone = (u == 0 || domainSet(userDom, u)) && (w == 0 || domainSet(userDom, w));
            if (gone && (u != 0 || w != 0)) delSide.set(at(s));
        }
    return userDom;
}

} // namespace qngeom::virtualdelete
