// The Boolean operations of Geom: the dispatch to the virtual layer, the CAD kernel or the
// native kernel, the option check they share, the self operations and the conversion union.
#include "geom.h"

#include <memory>
#include <string>
#include <vector>

#include "csgopts.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "geomvirtual.h"
#include "icadgeomutil.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "runinfo.h"

#include "geomsource.h"

namespace {

using CsgOptsPtr = std::shared_ptr<qngeom::CsgOpts>;

// The CAD kernel runs for "geomrep" "cadps" unless "sf" is given and an input is a point
// object or a mixed object with free isolated vertices.
bool runsOnCad(const std::vector<std::shared_ptr<Geom>>& inputs, const qnbase::Prop& in) {
    // An empty input list goes to the native kernel.
    if (inputs.empty() || !in.isString("geomrep") || in.getString("geomrep") != "cadps") return false;
    if (!in.got("sf")) return true;
    for (const auto& g : inputs)
        if (g->getType() == 0 || (g->getType() == -1 && g->getNumFreeIsolEnt(0) > 0)) return false;
    return true;
}

} // namespace

// Callers run csgPropCheck on the options first, as comp and group do, because this method only
// dispatches. The history of the result still starts at these inputs; comp and group compose it
// further back afterwards.
std::shared_ptr<Geom> Geom::csg(std::vector<std::shared_ptr<Geom>>& inputs, int sdim, bool assembly, qnbase::Prop& in,
                                qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    bool virtualInput = false;
    for (const auto& g : inputs) {
        TAVREL_ASSERT(g);
        TAVREL_ASSERT(g->getSdim() == sdim);
        if (g->isVirtual()) {
            virtualInput = true;
            break;
        }
    }
    // One virtual input is enough to send the whole operation to the virtual layer. The result
    // object is created here and csgVirtual is called on it, whereas the two kernels below fill a
    // pointer passed by reference.
    if (virtualInput) {
        TAVREL_ASSERT(sdim == 2 || sdim == 3);
        if (sdim == 2) {
            auto v = std::make_shared<Geom2Virtual>();
            v->csgVirtual(inputs, assembly, in, out, runInfo);
            return v;
        }
        auto v = std::make_shared<Geom3Virtual>();
        v->csgVirtual(inputs, assembly, in, out, runInfo);
        return v;
    }
    std::shared_ptr<Geom> result;
    // Reached only when the loop above ran to its end, so every input is known to be non-null
    // here, which runsOnCad needs when it reads their types.
    if (runsOnCad(inputs, in))
        cadGeomUtil().csg(result, inputs, assembly, in, out, runInfo);
    else
        tavrelGeomUtil().csg(result, inputs, sdim, assembly, in, out, runInfo);
    return result;
}

void Geom::csgParamCheck(qnbase::Prop& prop) {
    prop.check("gtol", true);
    prop.check("repairtol", false);
}

// Shared by comp, group and the self operations. It also writes to the list: selections that are
// missing get a default, so the caller's property list may come back with more entries than it
// had.
void Geom::csgPropCheck(qnbase::Prop& prop, int sdim) {
    prop.setCheck("out", new qnbase::ChkVectorString(qnbase::VecStr{}, qnbase::VecStr{"gt"}));
    prop.check("out", true);
    csgParamCheck(prop);
    for (const char* name : {"solidify", "ns", "sf"}) prop.check(name, true);
    prop.check("csgopts", false);
    prop.check("coercion", true);
    std::vector<const char*> selection;
    if (sdim == 3)
        selection = {"face", "edge", "point"};
    else if (sdim == 2)
        selection = {"edge", "point"};
    else if (sdim == 1)
        selection = {"point"};
    selection.push_back("subdomain");
    for (const char* name : selection) {
        prop.check(name, true);
        // The default matters to postDecompose, which skips a selection only if it is the string
        // "none". With the entry left out, the first name would count as a real selection and
        // start a deletion after each composition.
        if (!prop.got(name)) prop.setString(name, "none");
    }
    // Comes last, after the checks above. An operation with further options has to check them
    // before calling this method, as group does with "imprint" and the pair options.
    prop.assertChecked();
}

// Needs "csgopts" to hold a non-null record, so each caller stores one first. Works in place on a
// geometry that is neither virtual, an assembly, nor backed by a CAD representation.
void Geom::selfCsg(qnbase::Prop& prop) {
    TAVREL_ASSERT(!isVirtual());
    TAVREL_ASSERT(!isAssembly());
    TAVREL_ASSERT(!hasCadRep());
    const CsgOptsPtr record = prop.get<CsgOptsPtr>("csgopts");
    TAVREL_ASSERT(record);
    record->selfOperation = true;
    prop.set("csgopts", record);
    // The kernel changes this object in place and keeps no reference: a pointer without owner.
    std::shared_ptr<Geom> self(std::shared_ptr<Geom>(), this);
    qnbase::Prop outList, freshOutList;
    qnutil::RunInfo runInfo;
    tavrelGeomUtil().selfCsg(self, outList, prop, freshOutList, runInfo);
}

void Geom::selfUnion(qnbase::Prop& prop) {
    // The explicit CsgOptsPtr stores the record under the base pointer type, the type selfCsg asks
    // for when it reads "csgopts".
    prop.init("csgopts", CsgOptsPtr(std::make_shared<qngeom::BooleanOpts>()));
    csgPropCheck(prop, getSdim());
    selfCsg(prop);
}

// Turns the type code into the coercion name that postDecompose, called from comp, maps back to a
// code. A "coercion" entry already in the list is overwritten.
std::shared_ptr<Geom> Geom::convertUnion(int type, std::vector<std::shared_ptr<Geom>>& inputs, int sdim,
                                         qnbase::Prop& in, qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    // Tested before the fixed codes: with sdim 2, type 2 becomes "solid" and not "surface", and
    // only this branch requests solidifying.
    if (type == sdim) {
        in.setString("coercion", "solid");
        in.setInt("solidify", 1);
    } else if (type == 2) {
        in.setString("coercion", "surface");
    } else if (type == 1) {
        in.setString("coercion", "curve");
    } else if (type == 0) {
        in.setString("coercion", "point");
    } else {
        in.setString("coercion", "off");
    }
    return comp(inputs, sdim, in, out, runInfo);
}

void Geom::canonize(qnbase::Prop& prop) {
    prop.init("csgopts", CsgOptsPtr(std::make_shared<qngeom::CanonizationOpts>()));
    csgPropCheck(prop, getSdim());
    // Read before selfCsg, which changes this object in place; canonizing must leave the type code
    // as it was.
    const int type = getType();
    selfCsg(prop);
    const int typeAfter = getType();
    TAVREL_ASSERT(typeAfter == type);
}

void Geom::solidify() {
    // Virtual geometries must leave here, since selfCsg asserts that the object is not virtual.
    if (isVirtual()) {
        geomvirtual_cast(*this).solidifyVirtual();
        return;
    }
    qnbase::Prop prop;
    prop.initString("solidify", "on");
    prop.init("csgopts", CsgOptsPtr(std::make_shared<qngeom::CanonizationOpts>()));
    csgPropCheck(prop, getSdim());
    selfCsg(prop);
}
