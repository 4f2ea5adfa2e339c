// Jdb of the stand-in extended-mesh library: recorded calls, scripted results and the index
// checks against the layout.
#include "jdb.h"

#include "exception.h"
#include "recordedcall.h"

using xmesh::standin::rec;
using xmesh::standin::record;

namespace {

xmesh::standin::LockedValue<xmesh::standin::JdbLayout> nextLayout;

}  // namespace

namespace xmesh::standin {

void setJdbLayout(const JdbLayout& layout) { nextLayout.set(layout); }

JdbLayout jdbLayout() { return nextLayout.get(); }

}  // namespace xmesh::standin

Jdb::Jdb(const std::u16string& text) : layout_(xmesh::standin::jdbLayout()) {
    record("Jdb", text);
}

Jdb::~Jdb() = default;

void Jdb::outOfRange(const char* name, int index) {
    QN_THROW("Index_out_of_range_jdb", std::string(name), index);
}

int Jdb::getRootGroup() {
    record("getRootGroup");
    return rec().result<int>("getRootGroup", 0);
}

Jdb::IntList Jdb::getChildGroups(int group) {
    checkGroup(group);
    record("getChildGroups", group);
    return rec().result<IntList>("getChildGroups", IntList());
}

Jdb::IntList Jdb::getChildMats(int group) {
    checkGroup(group);
    record("getChildMats", group);
    return rec().result<IntList>("getChildMats", IntList());
}

std::string Jdb::getGroupDescr(int group) {
    checkGroup(group);
    record("getGroupDescr", group);
    return rec().result<std::string>("getGroupDescr", std::string());
}

int Jdb::getGroupParent(int group) {
    checkGroup(group);
    record("getGroupParent", group);
    return rec().result<int>("getGroupParent", 0);
}

std::string Jdb::getMatName(int material) {
    checkMaterial(material);
    record("getMatName", material);
    return rec().result<std::string>("getMatName", std::string());
}

std::string Jdb::getMatUNS(int material) {
    checkMaterial(material);
    record("getMatUNS", material);
    return rec().result<std::string>("getMatUNS", std::string());
}

std::string Jdb::getMatDIN(int material) {
    checkMaterial(material);
    record("getMatDIN", material);
    return rec().result<std::string>("getMatDIN", std::string());
}

std::string Jdb::getMatComposition(int material) {
    checkMaterial(material);
    record("getMatComposition", material);
    return rec().result<std::string>("getMatComposition", std::string());
}

int Jdb::getMatParent(int material) {
    checkMaterial(material);
    record("getMatParent", material);
    return rec().result<int>("getMatParent", 0);
}

int Jdb::getNMatVars(int material) {
    checkMaterial(material);
    record("getNMatVars", material);
    return rec().result<int>("getNMatVars", layout_.variables);
}

std::string Jdb::getMatVarName(int material, int variable) {
    checkVariable(material, variable);
    record("getMatVarName", material, variable);
    return rec().result<std::string>("getMatVarName", std::string());
}

int Jdb::getNVarPhases(int material, int variable) {
    checkVariable(material, variable);
    record("getNVarPhases", material, variable);
    return rec().result<int>("getNVarPhases", layout_.phases);
}

std::string Jdb::getVarPhaseName(int material, int variable, int phase) {
    checkPhase(material, variable, phase);
    record("getVarPhaseName", material, variable, phase);
    return rec().result<std::string>("getVarPhaseName", std::string());
}

int Jdb::getNPhaseVariants(int material, int variable, int phase) {
    checkPhase(material, variable, phase);
    record("getNPhaseVariants", material, variable, phase);
    return rec().result<int>("getNPhaseVariants", layout_.variants);
}

Jdb::StrList Jdb::getVariantProps(int material, int variable, int phase, int variant) {
    checkVariant(material, variable, phase, variant);
    record("getVariantProps", material, variable, phase, variant);
    return rec().result<StrList>("getVariantProps", StrList());
}

std::string Jdb::getVariantFuncSignature(int material, int variable, int phase, int variant) {
    checkVariant(material, variable, phase, variant);
    record("getVariantFuncSignature", material, variable, phase, variant);
    return rec().result<std::string>("getVariantFuncSignature", std::string());
}

int Jdb::getVariantFunc(int material, int variable, int phase, int variant) {
    checkVariant(material, variable, phase, variant);
    record("getVariantFunc", material, variable, phase, variant);
    return rec().result<int>("getVariantFunc", 0);
}

std::string Jdb::getFuncName(int material, int function) {
    checkFunction(material, function);
    record("getFuncName", material, function);
    return rec().result<std::string>("getFuncName", std::string());
}

std::string Jdb::getFuncSubtype(int material, int function) {
    checkFunction(material, function);
    record("getFuncSubtype", material, function);
    return rec().result<std::string>("getFuncSubtype", std::string());
}

Jdb::DoubleList Jdb::getFuncIntervals(int material, int function) {
    checkFunction(material, function);
    record("getFuncIntervals", material, function);
    return rec().result<DoubleList>("getFuncIntervals", DoubleList());
}

Jdb::IntList Jdb::getFuncDegs(int material, int function, int index) {
    checkTerm(material, function, index);
    record("getFuncDegs", material, function, index);
    return rec().result<IntList>("getFuncDegs", IntList());
}

Jdb::DoubleList Jdb::getFuncCoeffs(int material, int function, int index) {
    checkTerm(material, function, index);
    record("getFuncCoeffs", material, function, index);
    return rec().result<DoubleList>("getFuncCoeffs", DoubleList());
}

std::string Jdb::getFuncGenExpr(int material, int function, int index) {
    checkTerm(material, function, index);
    record("getFuncGenExpr", material, function, index);
    return rec().result<std::string>("getFuncGenExpr", std::string());
}

Jdb::IntList Jdb::groupSearch(int n, const std::string& text) {
    record("groupSearch", n, text);
    return rec().result<IntList>("groupSearch", IntList());
}

Jdb::IntList Jdb::matSearch(int n, const StrList& first, const StrList& second) {
    record("matSearch", n, first, second);
    return rec().result<IntList>("matSearch", IntList());
}
