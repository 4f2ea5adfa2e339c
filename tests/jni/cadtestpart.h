// CadTestPart, a kernel part standing in for a part imported from CAD: the CAD switch on, CAD
// data on every entity, scripted answers to the CAD queries, one body per domain, every call
// recorded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "exception.h"
#include "geom3part.h"
#include "prop.h"
#include "tvboolvector.h"
#include "tavrel3part.h"

namespace cadtest {

// The answers of the scripted queries.
struct CadScript {
    std::u16string bodyId = u"body-\u00e9\u4e2d";
    std::u16string nameAttribute = u"name-\u00e9";
    std::vector<std::vector<std::u16string>> nameAttributes = {{u"v0"}, {u"e0", u"e1"}, {u"f\u4e2d"}};
    double scaleFactor = 0.001;
    // Written into the property list of getCadSelectionData under "entities".
    std::vector<int> selection = {3, 1, 4};
};

class CadTestPart : public qntavrel::Tavrel3Part {
public:
    using Script = CadScript;

    // A copy of part with the CAD switch on and CAD data from setCadData: script.bodyId and the
    // IDs 1000 + i, 2000 + i and 3000 + i of vertex, edge and face i. Copies share the record.
    explicit CadTestPart(const qntavrel::Tavrel3Part& part, Script script = {})
        : Tavrel3Part(part), script_(std::move(script)), calls_(std::make_shared<std::vector<std::string>>()) {
        setCadRep(true);
        std::vector<std::vector<int>> ids(3);
        const int counts[3] = {getNumVtx(), getNumEdg(), getNumFac()};
        for (int d = 0; d < 3; ++d)
            for (int i = 0; i < counts[d]; ++i) ids[static_cast<std::size_t>(d)].push_back(1000 * (d + 1) + i);
        setCadData(script_.bodyId, ids);
    }
    CadTestPart(const CadTestPart&) = default;

    // The calls made on this part and its copies, in order: the query's name, for
    // getCadSelectionData followed by ":" and the text's units below 256 as bytes.
    const std::vector<std::string>& calls() const { return *calls_; }
    const Script& script() const { return script_; }

    std::shared_ptr<Geom> duplicate() const override { return std::make_shared<CadTestPart>(*this); }

    std::u16string getNameAttribute() const override {
        record("getNameAttribute");
        return script_.nameAttribute;
    }
    void getNameAttributes(std::vector<std::vector<std::u16string>>& out) const override {
        record("getNameAttributes");
        out = script_.nameAttributes;
    }
    double getScaleFactorVal() const override {
        record("getScaleFactorVal");
        return script_.scaleFactor;
    }
    void getCadSelectionData(std::u16string& text, qnbase::Prop& prop) const override {
        std::string narrow;
        for (const char16_t c : text) narrow.push_back(c < 256 ? static_cast<char>(c) : '_');
        record("getCadSelectionData:" + narrow);
        prop.set("entities", qnbase::VecInt(script_.selection.begin(), script_.selection.end()));
    }
    void removeCadGroups() override { record("removeCadGroups"); }

    // One body per domain d, in domain order: the faces with d on a side, their edges and
    // vertices, extracted as a plain kernel part (buildExtractedPart) with d as its domain 1.
    void makeManifoldBodies(std::vector<std::shared_ptr<Geom3>>& out) const override {
        record("makeManifoldBodies");
        out.clear();
        const qntavrel::Part3Table& t = table();
        for (int d = 1; d <= t.numDomains; ++d) {
            std::vector<qnvec::TvBoolVector> masks = {
                qnvec::TvBoolVector(getNumVtx()), qnvec::TvBoolVector(getNumEdg()), qnvec::TvBoolVector(getNumFac()),
                qnvec::TvBoolVector(t.numDomains + 1)};
            masks[3].set(d);
            for (int f = 0; f < getNumFac(); ++f) {
                const auto& face = t.faces[static_cast<std::size_t>(f)];
                if (face.up != d && face.down != d) continue;
                masks[2].set(f);
                for (const auto& [e, value] : face.edges) {
                    (void)value;
                    masks[1].set(e);
                    const auto& edge = t.edges[static_cast<std::size_t>(e)];
                    if (edge.start >= 0) masks[0].set(edge.start);
                    if (edge.end >= 0) masks[0].set(edge.end);
                }
            }
            std::vector<int> domainMap(static_cast<std::size_t>(t.numDomains + t.numVoids + 1), 0);
            domainMap[static_cast<std::size_t>(d + t.numVoids)] = 1;
            std::shared_ptr<Geom3Part> body;
            buildExtractedPart(body, masks, false, domainMap);
            out.push_back(body);
        }
    }

private:
    void record(std::string call) const { calls_->push_back(std::move(call)); }

    Script script_;
    std::shared_ptr<std::vector<std::string>> calls_;
};

}  // namespace cadtest
