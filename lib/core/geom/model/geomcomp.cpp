// Composition and grouping of geometries through the Boolean dispatch, with the histories that
// run from the inputs, and the clean-up after a composition (coercion and deletion).
#include "geom.h"

#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "geomassoc.h"
#include "prop.h"
#include "sparse.h"

#include "geomsource.h"

namespace {

using AssocPtr = std::shared_ptr<qngeom::GeomAssoc>;

// History composition is asked for with a nonzero "composeassoc"; it needs every input's history.
bool composeAsked(const std::vector<std::shared_ptr<Geom>>& inputs, const qnbase::Prop& in) {
    if (!in.got("composeassoc") || in.getInt("composeassoc") == 0) return false;
    for (const auto& g : inputs)
        if (!g || !g->getAssocHistory()) QN_THROW("Internal_geometry_error", "Input without association history");
    return true;
}

// The history of g after an in-place step runs from g before it: composed with before, it runs
// from what before runs from. A new history, so that holders of the step's own see no change.
void composeStep(Geom& g, const std::shared_ptr<AssocHistory>& before) {
    if (!before) return;
    const std::shared_ptr<AssocHistory> after = g.getAssocHistory();
    TAVREL_ASSERT(after);
    auto composed = std::make_shared<AssocHistory>(*after);
    composed->preCompose(*before);
    g.setAssocHistory(composed);
}

} // namespace

std::shared_ptr<Geom> Geom::comp(std::vector<std::shared_ptr<Geom>>& inputs, int sdim, qnbase::Prop& in,
                                 qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    const bool compose = inputs.size() == 2 && composeAsked(inputs, in);
    const std::shared_ptr<AssocHistory> firstHistory = compose ? inputs[0]->getAssocHistory() : nullptr;
    csgPropCheck(in, sdim);
    std::shared_ptr<Geom> result = csg(inputs, sdim, false, in, out, runInfo);
    TAVREL_ASSERT(result);
    result->postDecompose(in);
    if (!compose) return result;
    const std::shared_ptr<AssocHistory> kernel = result->getAssocHistory();
    TAVREL_ASSERT(kernel);
    AssocHistory h(kernel->getParentMap(0));
    h.preCompose(*firstHistory);
    std::vector<AssocPtr> maps;
    for (int i = 0; i < h.getNParents(); ++i) maps.push_back(h.getParentMap(i));
    // No domain of the result comes from a domain of the second input.
    auto second = std::make_shared<qngeom::GeomAssoc>(*kernel->getParentMap(1));
    Sparse& domains = second->getAssocMapRef(second->getSdim());
    domains.zeros(domains.getM(), domains.getN(), 0, false);
    maps.push_back(second);
    result->setAssocHistory(std::make_shared<AssocHistory>(maps));
    return result;
}

std::shared_ptr<Geom> Geom::group(std::vector<std::shared_ptr<Geom>>& inputs, int sdim, qnbase::Prop& in,
                                  qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    for (const char* name : {"paircand", "createpairs", "splitpairs", "imprint"}) in.check(name, true);
    csgPropCheck(in, sdim);
    const bool compose = !inputs.empty() && composeAsked(inputs, in);
    std::shared_ptr<Geom> result = csg(inputs, sdim, true, in, out, runInfo);
    TAVREL_ASSERT(result);
    if (!compose) return result;
    const std::shared_ptr<AssocHistory> kernel = result->getAssocHistory();
    TAVREL_ASSERT(kernel);
    std::vector<AssocPtr> maps;
    AssocPtr tools;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        AssocHistory h(kernel->getParentMap(static_cast<int>(i)));
        h.preCompose(*inputs[i]->getAssocHistory());
        maps.push_back(h.getParentMap(0));
        if (!tools)
            tools = std::make_shared<qngeom::GeomAssoc>(*h.getParentMap(1));
        else
            tools->add(*h.getParentMap(1));
    }
    maps.push_back(tools);
    result->setAssocHistory(std::make_shared<AssocHistory>(maps));
    return result;
}

void Geom::postDecompose(qnbase::Prop& in) {
    if (in.got("coercion")) {
        const std::string coercion = in.get<std::string>("coercion");
        if (coercion != "off") {
            int type = -1;
            if (coercion == "solid")
                type = getSdim();
            else if (coercion == "surface")
                type = 2;
            else if (coercion == "curve")
                type = 1;
            else if (coercion == "point")
                type = 0;
            const std::shared_ptr<AssocHistory> before = getAssocHistory();
            qnbase::Prop outputs;
            coerce(type, in, outputs);
            composeStep(*this, before);
        }
    }
    std::vector<const char*> names;
    const int s = getSdim();
    if (s == 3)
        names = {"face", "edge", "point"};
    else if (s == 2)
        names = {"edge", "point"};
    else if (s == 1)
        names = {"point"};
    names.push_back("subdomain");
    for (const char* name : names) {
        if (in.isString(name) && in.getString(name) == "none") continue;
        const std::shared_ptr<AssocHistory> before = getAssocHistory();
        qnbase::Prop outputs;
        del(in, outputs);
        composeStep(*this, before);
        return;
    }
}
