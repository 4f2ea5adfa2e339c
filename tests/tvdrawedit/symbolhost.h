// A sketch manager for symbol layouts outside the constraint-geometry library, shared by the
// tests, the fuzz target and the benchmarks: a constraint-aware implementation over free-drawing
// geometry whose symbols' selections the caller sets.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "desymboldata.h"
#include "draweditmanager.h"
#include "draweditmanagerupdatedata.h"
#include "freedraweditmanager.h"
#include "idraweditmanagerfactory.h"

namespace detest {

// A constraint-geometry record of the tests' own: no library makes it.
struct PlainCGRecord : qnutil::DrawEditManagerUpdateData {
    PlainCGRecord() : DrawEditManagerUpdateData(4, CGData) {}
    std::string getClassID() const override { return "CGDEMUpdateData"; }
    bool fullUpdate() const override { return true; }
    std::shared_ptr<const DrawEditManagerUpdateData>
    tryMerge(const std::shared_ptr<const DrawEditManagerUpdateData>&) const override { return nullptr; }
};

// Free-drawing geometry from free records, the symbols' selections by symbol id (others for any
// other id), and the symbols added to it.
class SelectionsImpl : public FreeDrawEditManager {
public:
    using FreeDrawEditManager::FreeDrawEditManager;
    std::map<int, qnvec::Vector<DrawEditManager::EntitySelection>> selections;
    qnvec::Vector<DrawEditManager::EntitySelection> others;

    bool isCompatible(const qnutil::DrawEditManagerUpdateData&) const override { return true; }
    void applyChanges(const qnutil::DrawEditManagerUpdateData& data) override {
        if (data.getDataType() != qnutil::DrawEditManagerUpdateData::CGData) FreeDrawEditManager::applyChanges(data);
    }
    bool supportsConstraints() const override { return true; }
    void getSymbolSelections(int symbolId, qnvec::Vector<DrawEditManager::EntitySelection>& out) const override {
        const auto it = selections.find(symbolId);
        out = it == selections.end() ? others : it->second;
    }
    void addSymbol(const std::shared_ptr<DESymbolData>& symbol) {
        symbols_[symbol->getEntityId()] = symbol;
        ids_.insert(symbol->getEntityId());
    }
    const std::set<int>& getSymbolIds() const override { return ids_; }
    DESymbolData& getSymbolDataFromId(int symbolId) override { return *symbols_.at(symbolId); }

private:
    std::map<int, std::shared_ptr<DESymbolData>> symbols_;
    std::set<int> ids_;
};

// A facade over a SelectionsImpl, made through a factory that lives as long as the host.
struct SymbolHost {
    struct Factory : IDrawEditManagerFactory {
        SelectionsImpl* made = nullptr;
        std::unique_ptr<DrawEditManagerImpl> create(DrawEditManager& m) override {
            auto p = std::make_unique<SelectionsImpl>(m);
            made = p.get();
            return p;
        }
    };
    std::shared_ptr<Factory> factory = std::make_shared<Factory>();
    DrawEditManager facade;
    SelectionsImpl* impl = nullptr;

    // geometry, when given, is a free record applied after the switch.
    explicit SymbolHost(const qnutil::DrawEditManagerUpdateData* geometry = nullptr) {
        DrawEditManager::registerCGFactory(factory);
        facade.applyChanges(PlainCGRecord());
        impl = factory->made;
        if (geometry != nullptr) facade.applyChanges(*geometry);
    }
};

// An open polyline through the points: straight edges i to i + 1.
inline qnutil::FreeDrawEditGenericRep polylineRep(const std::vector<qnvec::DVec2>& points) {
    qnutil::FreeDrawEditGenericRep r;
    r.numVertices = static_cast<int>(points.size());
    r.vertexCoords.assign(points.begin(), points.end());
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        qnutil::FreeDrawEditGenericRep::Edge e;
        e.kind = 0;
        e.startVertex = static_cast<int>(i);
        e.endVertex = static_cast<int>(i + 1);
        r.edges.push_back(e);
    }
    r.numEdges = static_cast<int>(r.edges.size());
    return r;
}

// A free record of revision 1: feature 2 with object 1, the polyline through the points.
inline FreeDEMUpdateData onePolyline(const std::vector<qnvec::DVec2>& points) {
    FreeDEMUpdateData d(1);
    d.generateFreeUpdateData({{2, {1}}}, {});
    d.setGenericRepVecSize(2, 1);
    *d.getNewRep(2, 0) = polylineRep(points);
    return d;
}

}  // namespace detest
