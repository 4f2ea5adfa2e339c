// Association histories: construction, composition, domain maps and the serialized form.
#include "assochistory.h"

#include <algorithm>
#include <climits>
#include <ostream>
#include <string>

#include "exception.h"
#include "geom.h"
#include "tavrelassert.h"

using qngeom::GeomAssoc;

namespace {

int next(const AssocHistory::IntVector& data, std::size_t& pos, const char* what) {
    if (pos >= data.size())
        QN_THROW("Internal_geometry_error", std::string("history data end before the ") + what);
    return data[pos++];
}

}  // namespace

AssocHistory::AssocHistory(const AssocHistory& other) {
    parentMaps_.reserve(other.parentMaps_.size());
    for (const Entry& e : other.parentMaps_)
        parentMaps_.emplace_back(e.first, e.second ? std::make_shared<GeomAssoc>(*e.second) : nullptr);
}

AssocHistory& AssocHistory::operator=(const AssocHistory& other) = default;

AssocHistory::~AssocHistory() = default;

AssocHistory::AssocHistory(const std::shared_ptr<GeomAssoc>& map) : parentMaps_{{0, map}} {}

AssocHistory::AssocHistory(const std::vector<int>& parentIndices, int sdim) {
    for (int index : parentIndices) parentMaps_.emplace_back(index, std::make_shared<GeomAssoc>(sdim));
}

AssocHistory::AssocHistory(const std::vector<Entry>& entries) : parentMaps_(entries) {}

AssocHistory::AssocHistory(const std::vector<std::shared_ptr<GeomAssoc>>& maps) {
    for (std::size_t i = 0; i < maps.size(); ++i)
        if (maps[i]) parentMaps_.emplace_back(static_cast<int>(i), maps[i]);
}

AssocHistory::AssocHistory(const std::vector<std::shared_ptr<Geom>>& inputs) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i]) continue;
        const std::shared_ptr<GeomAssoc> map = inputs[i]->getGeomAssoc();
        if (!map) continue;
        auto transposed = std::make_shared<GeomAssoc>(*map);
        transposed->transpose();
        parentMaps_.emplace_back(static_cast<int>(i), std::move(transposed));
    }
}

AssocHistory::AssocHistory(int count, int sdim) {
    for (int i = 0; i < count; ++i) parentMaps_.emplace_back(i, std::make_shared<GeomAssoc>(sdim));
}

AssocHistory::AssocHistory(int version, const IntVector& data) {
    std::size_t pos = 0;
    if (version >= 2) version = next(data, pos, "version");
    if (version < 0 || version > 2) QN_THROW("Incompatible_native_file_version", "Version", version, "history");
    const int n = next(data, pos, "entry count");
    // Every entry takes its parent index and at least one int of its association.
    const std::size_t left = data.size() - pos;
    if (n < 0 || static_cast<std::uint64_t>(n) * 2 > left)
        QN_THROW("Internal_geometry_error", "history data: " + std::to_string(n) + " entries with " +
                                                std::to_string(left) + " ints left");
    parentMaps_.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int parent = next(data, pos, "parent index");
        if (pos >= data.size()) QN_THROW("Internal_geometry_error", "history data end before an association");
        parentMaps_.emplace_back(parent, std::make_shared<GeomAssoc>(version + 1, data, pos));
    }
    if (pos != data.size())
        QN_THROW("Internal_geometry_error", "history data: " + std::to_string(data.size() - pos) +
                                                " ints left after the history");
}

AssocHistory::Entry& AssocHistory::entry(int i) {
    TAVREL_ASSERT(i >= 0 && i < getNParents());
    return parentMaps_[i];
}

const AssocHistory::Entry& AssocHistory::entry(int i) const {
    TAVREL_ASSERT(i >= 0 && i < getNParents());
    return parentMaps_[i];
}

int AssocHistory::getParentIndex(int i) const {
    return entry(i).first;
}

const std::shared_ptr<GeomAssoc>& AssocHistory::getParentMap(int i) const {
    return entry(i).second;
}

void AssocHistory::preCompose(const AssocHistory& earlier) {
    TAVREL_ASSERT(getNParents() == 1 && parentMaps_[0].second);
    const std::shared_ptr<GeomAssoc> a = parentMaps_[0].second;
    std::vector<Entry> entries = earlier.parentMaps_;
    for (Entry& e : entries) {
        TAVREL_ASSERT(e.second != nullptr);
        auto composed = std::make_shared<GeomAssoc>();
        composed->composeAssoc(*a, *e.second);
        e.second = std::move(composed);
    }
    parentMaps_ = std::move(entries);
}

void AssocHistory::preCompose(const std::vector<std::shared_ptr<GeomAssoc>>& maps) {
    TAVREL_ASSERT(maps.size() == parentMaps_.size());
    for (std::size_t i = 0; i < maps.size(); ++i) {
        TAVREL_ASSERT(maps[i] && parentMaps_[i].second);
        auto composed = std::make_shared<GeomAssoc>();
        composed->composeAssoc(*parentMaps_[i].second, *maps[i]);
        parentMaps_[i].second = std::move(composed);
    }
}

void AssocHistory::extrudeCompose(const AssocHistory& h, int baseIndex) {
    TAVREL_ASSERT(getNParents() == 2);
    TAVREL_ASSERT(h.getNParents() % 2 == 1);
    const std::shared_ptr<GeomAssoc> a0 = parentMaps_[0].second;
    const std::shared_ptr<GeomAssoc> a1 = parentMaps_[1].second;
    TAVREL_ASSERT(a0 && a1);
    std::vector<Entry> entries = h.parentMaps_;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        TAVREL_ASSERT(entries[i].second != nullptr);
        auto composed = std::make_shared<GeomAssoc>();
        composed->composeAssoc(*a1, *entries[i].second);
        if (static_cast<std::int64_t>(i) == 2 * static_cast<std::int64_t>(baseIndex)) composed->add(*a0);
        entries[i].second = std::move(composed);
    }
    parentMaps_ = std::move(entries);
}

void AssocHistory::appendExtraDomainAssocHistory() {
    for (Entry& e : parentMaps_)
        if (e.second) e.second->appendExtraDomainMap();
}

void AssocHistory::swapOutEntities(int d, const std::vector<int>& flags) {
    TAVREL_ASSERT(flags.size() <= static_cast<std::size_t>(INT_MAX));
    Vector flip(static_cast<int>(flags.size()), false);
    for (std::size_t i = 0; i < flags.size(); ++i) flip.getdArr()(i) = flags[i] != 0 ? -1.0 : 1.0;
    for (Entry& e : parentMaps_)
        if (e.second) e.second->swapOutEntities(d, flip);
}

void AssocHistory::fromTriplet(int i, int p, int q, const Sparse::IndexVector& rowIdx,
                               const Sparse::IndexVector& colIdx, const Sparse::DoubleVector& vals, int rows,
                               int cols) {
    const Entry& e = entry(i);
    TAVREL_ASSERT(e.second != nullptr);
    e.second->setAssocMapFromTriplet(p, q, rowIdx, colIdx, vals, rows, cols);
}

void AssocHistory::setDomainMap(const std::vector<std::vector<int>>& nEnt, const std::vector<int>& outDom,
                                const std::vector<Array<int, 1>>& inDom, int nOutDom) {
    const std::size_t parents = parentMaps_.size();
    TAVREL_ASSERT(nEnt.size() == parents && inDom.size() == parents);
    TAVREL_ASSERT(nOutDom >= 0);
    std::vector<std::pair<int, int>> order;
    for (std::size_t e = 0; e < parents; ++e) {
        TAVREL_ASSERT(!nEnt[e].empty() && parentMaps_[e].second);
        int positive = 0;
        for (std::uint64_t i = 0; i < inDom[e].size(); ++i) positive += inDom[e](i) > 0 ? 1 : 0;
        order.emplace_back(positive - nEnt[e].back(), static_cast<int>(e));
    }
    std::sort(order.begin(), order.end());
    const int unclaimed = order.empty() ? 0 : order.back().first + 1;
    std::vector<int> claim(static_cast<std::size_t>(nOutDom) + 1, unclaimed);
    claim[0] = -100;
    struct Lists {
        Sparse::IndexVector mainRows, mainCols, extraRows, extraCols;
    };
    std::vector<Lists> lists(parents);
    for (const auto& [key, e] : order) {
        const Array<int, 1>& in = inDom[e];
        const std::size_t positions = std::min<std::size_t>(outDom.size(), in.size());
        for (std::size_t i = 0; i < positions; ++i) {
            const int x = outDom[i];
            const int y = in(i);
            if (x <= 0 || y <= 0) continue;
            TAVREL_ASSERT(x <= nOutDom && y <= nEnt[e].back());
            Lists& l = lists[e];
            if (claim[x] < key) {
                l.extraRows.push_back(static_cast<std::uint64_t>(x));
                l.extraCols.push_back(static_cast<std::uint64_t>(y));
            } else {
                claim[x] = key;
                l.mainRows.push_back(static_cast<std::uint64_t>(x));
                l.mainCols.push_back(static_cast<std::uint64_t>(y));
            }
        }
    }
    for (std::size_t e = 0; e < parents; ++e) {
        const int top = static_cast<int>(nEnt[e].size()) - 1;
        const int cols = nEnt[e][top] + 1;
        GeomAssoc& a = *parentMaps_[e].second;
        const Lists& l = lists[e];
        a.setAssocMapFromTriplet(top, top, l.mainRows, l.mainCols, Sparse::DoubleVector(l.mainRows.size(), 1.0),
                                 nOutDom + 1, cols);
        a.getExtraDomainMapRef().vectorTripletToSparse(l.extraRows, l.extraCols,
                                                       Sparse::DoubleVector(l.extraRows.size(), 1.0), nOutDom + 1,
                                                       cols);
    }
}

void AssocHistory::getMapFromAllParents(std::vector<int>& out, int d) const {
    out.clear();
    for (const Entry& e : parentMaps_) {
        TAVREL_ASSERT(e.second != nullptr);
        const Sparse& s = e.second->getAssocMapRef(d);
        const std::uint64_t* colPtr = s.getColPtr();
        for (int j = 0; j < s.getN(); ++j) out.push_back(colPtr[j] < colPtr[j + 1] ? s.getRow()[colPtr[j]] : -1);
    }
}

void AssocHistory::getMapToAllParents(std::vector<int>& out, int d) const {
    out.clear();
    if (parentMaps_.empty()) return;
    TAVREL_ASSERT(parentMaps_[0].second != nullptr);
    out.assign(static_cast<std::size_t>(parentMaps_[0].second->getAssocMapRef(d).getM()), -1);
    std::int64_t g = 0;
    for (const Entry& e : parentMaps_) {
        TAVREL_ASSERT(e.second != nullptr);
        const Sparse& s = e.second->getAssocMapRef(d);
        TAVREL_ASSERT(static_cast<std::size_t>(s.getM()) <= out.size());
        const std::uint64_t* colPtr = s.getColPtr();
        for (int j = 0; j < s.getN(); ++j)
            for (std::uint64_t k = colPtr[j]; k < colPtr[j + 1]; ++k) out[s.getRow()[k]] = static_cast<int>(g + j);
        g += s.getN();
    }
}

void AssocHistory::getSerialization(int version, IntVector& out) const {
    out.clear();
    if (version < 0 || version > 2)
        QN_THROW("Internal_geometry_error", "history version " + std::to_string(version) + " cannot be written");
    if (version >= 2) out.push_back(version);
    out.push_back(getNParents());
    for (const Entry& e : parentMaps_) {
        TAVREL_ASSERT(e.second != nullptr);
        out.push_back(e.first);
        e.second->getSerialization(version + 1, out);
    }
}

void AssocHistory::toStream(std::ostream& os) const {
    for (std::size_t j = 0; j < parentMaps_.size(); ++j) {
        os << "Map from parent " << j << "\n==================\n";
        if (parentMaps_[j].second) parentMaps_[j].second->toStream(os);
        os << "\n";
    }
}

void AssocHistory::sizeToStream(std::ostream& os) const {
    for (std::size_t j = 0; j < parentMaps_.size(); ++j) {
        if (j > 0) os << ' ';
        os << '(';
        if (parentMaps_[j].second) parentMaps_[j].second->sizeToStream(os);
        os << ')';
    }
}

std::ostream& operator<<(std::ostream& os, const AssocHistory& h) {
    h.toStream(os);
    return os;
}

void AssocEntHist::merge(const AssocEntHist& other, bool keepOrientation) {
    const std::vector<AssocEntOrigin> added = other.origins_;
    for (AssocEntOrigin o : added) {
        if (!keepOrientation) o.entity = ~o.entity;
        origins_.push_back(o);
    }
}

void AssocEntHist::swap() {
    for (AssocEntOrigin& o : origins_) o.entity = ~o.entity;
}
