// A table part whose canonical order is a fixed renumbering of its entities, for the tests of
// operations that canonize a real geometry under a virtual one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "assochistory.h"
#include "geomassoc.h"
#include "geomreal.h"
#include "real/parttables.h"
#include "tavrel3part.h"

namespace virtualtest {

// canonize moves entity i of dimension d (domains counted from 0) to renumbering(d, n)[i]
// and leaves that map, domains from 1 behind the exterior, as parent map 0 of its history;
// every dimension of two or more entities really moves. The other queries are the table part's.
class CanonPart : public qntavrel::Tavrel3Part {
public:
    explicit CanonPart(const qntavrel::Part3Table& table) : Tavrel3Part(table) {}
    CanonPart(const CanonPart&) = default;

    // The fixed renumbering of n entities of dimension d: new index of old entity i.
    static std::vector<int> renumbering(int d, int n) {
        std::vector<int> p(static_cast<std::size_t>(n));
        std::iota(p.begin(), p.end(), 0);
        std::mt19937 random(static_cast<unsigned>(7919 * (d + 1) + n));
        std::shuffle(p.begin(), p.end(), random);
        if (n >= 2 && std::is_sorted(p.begin(), p.end())) std::rotate(p.begin(), p.begin() + 1, p.end());
        return p;
    }

    std::shared_ptr<Geom> duplicate() const override { return std::make_shared<CanonPart>(*this); }

    void canonize(qnbase::Prop&) override {
        const qntavrel::Part3Table& old = table();
        const std::vector<int> pv = renumbering(0, getNumVtx()), pe = renumbering(1, getNumEdg()),
                               pf = renumbering(2, getNumFac()), pd = renumbering(3, getNumDom());
        const auto at = [](int i) { return static_cast<std::size_t>(i); };
        const auto label = [&](int l) { return l > 0 ? pd[at(l - 1)] + 1 : l; };
        qntavrel::Part3Table t = old;
        for (std::size_t i = 0; i < old.vertices.size(); ++i) {
            auto& v = t.vertices[at(pv[i])];
            v = old.vertices[i];
            v.domain = label(v.domain);
            for (int& f : v.faces) f = pf[at(f)];
            std::sort(v.faces.begin(), v.faces.end());
        }
        for (std::size_t i = 0; i < old.edges.size(); ++i) {
            auto& e = t.edges[at(pe[i])];
            e = old.edges[i];
            if (e.start >= 0) e.start = pv[at(e.start)];
            if (e.end >= 0) e.end = pv[at(e.end)];
            e.domain = label(e.domain);
        }
        for (std::size_t i = 0; i < old.faces.size(); ++i) {
            auto& f = t.faces[at(pf[i])];
            f = old.faces[i];
            f.up = label(f.up);
            f.down = label(f.down);
            for (auto& [e, value] : f.edges) e = pe[at(e)];
            for (auto& p : f.vertexParams) p.vertex = pv[at(p.vertex)];
        }
        replaceTable(t);
        const std::vector<int> counts{getNumVtx(), getNumEdg(), getNumFac(), getNumDom()};
        setAssocHistory(std::make_shared<AssocHistory>(GeomReal::geomAssocFromMapping({pv, pe, pf, pd}, counts)));
    }
};

inline std::shared_ptr<CanonPart> canonPart(const qntavrel::Part3Table& table) {
    parttest::init();
    return std::make_shared<CanonPart>(table);
}

} // namespace virtualtest
