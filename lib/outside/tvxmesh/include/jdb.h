// Jdb, the material database of the outside extended-mesh library (stand-in): a tree of
// material groups, the materials in each with their designations and composition, and below
// a material its variables, their phases, the phases' variants and the functions of the
// material that the variants name.
//
// Every operation records its call in xmesh::standin::recorder() (standinrecorder.h), the
// constructor as "Jdb" with its text, and then returns its scripted result or its default (0,
// empty; the counts those of the layout). Nothing is read: the database has the counts of the
// layout in force when it is made (xmesh::standin::setJdbLayout), and the group, material,
// variable, phase, variant, function and term indices the operations take are checked
// against them: one outside throws "Index_out_of_range_jdb" (source "jdb") with one parameter
// named after the index ("group", "material", "variable", "phase", "variant", "function",
// "index") holding its value, before anything is recorded. The recorder's injected failures
// are thrown after the call is recorded. Operations only read the object.
#pragma once

#include <string>

#include "qnvecalloc.h"
#include "tvxmesh_export.h"

namespace xmesh::standin {

// The counts of a Jdb made next: groups and materials of the database, variables of each
// material, phases of each variable, variants of each phase, functions of each material and
// terms (degree, coefficient and expression lists) of each function. All 0 at first.
struct JdbLayout {
    int groups = 0;
    int materials = 0;
    int variables = 0;
    int phases = 0;
    int variants = 0;
    int functions = 0;
    int terms = 0;
};

TVXMESH_API void setJdbLayout(const JdbLayout& layout);
TVXMESH_API JdbLayout jdbLayout();

}  // namespace xmesh::standin

class TVXMESH_API Jdb {
public:
    using StrList = qnvec::Vector<std::string>;
    using IntList = qnvec::Vector<int>;
    using DoubleList = qnvec::Vector<double>;

    // text names the database.
    explicit Jdb(const std::u16string& text);
    Jdb(const Jdb&) = delete;
    Jdb& operator=(const Jdb&) = delete;
    ~Jdb();

    int getRootGroup();
    IntList getChildGroups(int group);
    IntList getChildMats(int group);
    std::string getGroupDescr(int group);
    int getGroupParent(int group);
    std::string getMatName(int material);
    std::string getMatUNS(int material);
    std::string getMatDIN(int material);
    std::string getMatComposition(int material);
    int getMatParent(int material);
    int getNMatVars(int material);
    std::string getMatVarName(int material, int variable);
    int getNVarPhases(int material, int variable);
    std::string getVarPhaseName(int material, int variable, int phase);
    int getNPhaseVariants(int material, int variable, int phase);
    StrList getVariantProps(int material, int variable, int phase, int variant);
    std::string getVariantFuncSignature(int material, int variable, int phase, int variant);
    int getVariantFunc(int material, int variable, int phase, int variant);
    std::string getFuncName(int material, int function);
    std::string getFuncSubtype(int material, int function);
    DoubleList getFuncIntervals(int material, int function);
    IntList getFuncDegs(int material, int function, int index);
    DoubleList getFuncCoeffs(int material, int function, int index);
    std::string getFuncGenExpr(int material, int function, int index);
    IntList groupSearch(int n, const std::string& text);
    IntList matSearch(int n, const StrList& first, const StrList& second);

private:
    static void check(const char* name, int index, int count) {
        if (index < 0 || index >= count) [[unlikely]]
            outOfRange(name, index);
    }
    [[noreturn]] static void outOfRange(const char* name, int index);
    void checkGroup(int group) const { check("group", group, layout_.groups); }
    void checkMaterial(int material) const { check("material", material, layout_.materials); }
    void checkVariable(int material, int variable) const {
        checkMaterial(material);
        check("variable", variable, layout_.variables);
    }
    void checkPhase(int material, int variable, int phase) const {
        checkVariable(material, variable);
        check("phase", phase, layout_.phases);
    }
    void checkVariant(int material, int variable, int phase, int variant) const {
        checkPhase(material, variable, phase);
        check("variant", variant, layout_.variants);
    }
    void checkFunction(int material, int function) const {
        checkMaterial(material);
        check("function", function, layout_.functions);
    }
    void checkTerm(int material, int function, int index) const {
        checkFunction(material, function);
        check("index", index, layout_.terms);
    }

    xmesh::standin::JdbLayout layout_;
};
