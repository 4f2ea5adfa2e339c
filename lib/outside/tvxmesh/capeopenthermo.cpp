// CapeOpenThermo of the stand-in extended-mesh library: recorded calls, scripted results and
// the index checks against the layout.
#include "capeopenthermo.h"

#include "exception.h"
#include "recordedcall.h"

using xmesh::standin::rec;
using xmesh::standin::record;

namespace {

// Answers thermodynamics calls without computing anything. Methods that take a manager, package,
// compound or phase index have it checked first, then note the call and its arguments with record
// and, where they return something, ask rec() for a scripted result, passing a fallback. What the
// setters receive is not stored in the object, so later getters do not reflect it. The layout held
// here is shared by the whole program; an object takes it at construction and again in
// initCapeOpenManagers.
xmesh::standin::LockedValue<xmesh::standin::ThermoLayout> nextLayout;

}  // namespace

namespace xmesh::standin {

// Affects objects constructed afterwards; an existing one keeps its layout_ until its next
// initCapeOpenManagers.
void setThermoLayout(const ThermoLayout& layout) { nextLayout.set(layout); }

ThermoLayout thermoLayout() { return nextLayout.get(); }

}  // namespace xmesh::standin

using StrList = CapeOpenThermo::StrList;
using StrListList = CapeOpenThermo::StrListList;
using IntList = CapeOpenThermo::IntList;
using DoubleList = CapeOpenThermo::DoubleList;
using StrListPtr = CapeOpenThermo::StrListPtr;
using StrListListPtr = CapeOpenThermo::StrListListPtr;
using DoubleListPtr = CapeOpenThermo::DoubleListPtr;

// layout_ is filled before the call is recorded and without waiting for initCapeOpenManagers, so a
// new object already has counts to answer with.
CapeOpenThermo::CapeOpenThermo(bool flag) : layout_(xmesh::standin::thermoLayout()) {
    record("CapeOpenThermo", flag);
}

// Unlike cleanUp, destruction adds no entry to the recorded calls.
CapeOpenThermo::~CapeOpenThermo() = default;

// Only leaves a record. layout_ stays, so an index that passed its check before the call still
// passes afterwards.
void CapeOpenThermo::cleanUp() {
    record("cleanUp");
}

// Passes the name and the index along with the key, so that the error can tell which index was
// wrong. name must not be null, as a std::string is built from it.
void CapeOpenThermo::outOfRange(const char* name, int index) {
    QN_THROW("Index_out_of_range_thermo", std::string(name), index);
}

// Renews layout_, which the other methods here leave alone. A layout set after construction has no
// effect on this object until this call, so a test that changes the layout must make it before
// using the new indexes. The flag is only recorded, and the fallback is a pair of empty strings.
std::pair<std::string, std::string> CapeOpenThermo::initCapeOpenManagers(bool capeOpen) {
    record("initCapeOpenManagers", capeOpen);
    auto found = rec().result<std::pair<std::string, std::string>>("initCapeOpenManagers", {});
    layout_ = xmesh::standin::thermoLayout();
    return found;
}

// Does not empty the layout: getNManagers still falls back to the same count afterwards.
void CapeOpenThermo::clear() {
    record("clear");
}

// Falls back to the count in this object's own layout_, so a layout set in the meantime does not
// show here.
int CapeOpenThermo::getNManagers() {
    record("getNManagers");
    return rec().result<int>("getNManagers", layout_.managers);
}

// The check comes first here and in the methods below, so a call whose check throws is neither
// recorded nor answered. The method's name is given twice, to record and to result, and both must
// change together.
bool CapeOpenThermo::isCapeOpenManager(int manager) {
    checkManager(manager);
    record("isCapeOpenManager", manager);
    return rec().result<bool>("isCapeOpenManager", false);
}

// The key is recorded but not examined; an unknown one gets the same fallback, an empty text, as
// any other.
std::u16string CapeOpenThermo::getManagerData(int manager, const std::string& key) {
    checkManager(manager);
    record("getManagerData", manager, key);
    return rec().result<std::u16string>("getManagerData", std::u16string());
}

// Takes no index, so there is nothing to check. Without a script every pair of names gives 0, so
// two managers cannot be told apart by it.
int CapeOpenThermo::getManagerIndex(const std::u16string& first, const std::u16string& second) {
    record("getManagerIndex", first, second);
    return rec().result<int>("getManagerIndex", 0);
}

// One count serves all managers: with 2 in layout_.packages, each of them reports 2 packages.
int CapeOpenThermo::getNPackages(int manager) {
    checkManager(manager);
    record("getNPackages", manager);
    return rec().result<int>("getNPackages", layout_.packages);
}

std::u16string CapeOpenThermo::getPackageData(int manager, int package, const std::string& key) {
    checkPackage(manager, package);
    record("getPackageData", manager, package, key);
    return rec().result<std::u16string>("getPackageData", std::u16string());
}

// Adds nothing to layout_: a fallback count of 2 in getNPackages is still 2 afterwards. A test
// that goes on to use the new package has to provide for it in the layout beforehand.
void CapeOpenThermo::createPackage(int manager, const std::string& first, const std::string& second) {
    checkManager(manager);
    record("createPackage", manager, first, second);
}

void CapeOpenThermo::createPackageFromFile(int manager, const std::string& first, const std::string& second) {
    checkManager(manager);
    record("createPackageFromFile", manager, first, second);
}

// Neither text is parsed or restored. A caller sees false unless a script answers true.
bool CapeOpenThermo::createPackageFromPersistenceData(int manager, const std::u16string& first, const std::u16string& second) {
    checkManager(manager);
    record("createPackageFromPersistenceData", manager, first, second);
    return rec().result<bool>("createPackageFromPersistenceData", false);
}

void CapeOpenThermo::clearPackageFromPersistenceData(int manager, const std::u16string& text) {
    checkManager(manager);
    record("clearPackageFromPersistenceData", manager, text);
}

void CapeOpenThermo::savePackage(int manager, int package, const std::string& text) {
    checkPackage(manager, package);
    record("savePackage", manager, package, text);
}

// The package stays in layout_, so its index still passes the check and the packages after it do
// not move down.
void CapeOpenThermo::removePackage(int manager, int package) {
    checkPackage(manager, package);
    record("removePackage", manager, package);
}

void CapeOpenThermo::setPackageName(int manager, int package, const std::string& name) {
    checkPackage(manager, package);
    record("setPackageName", manager, package, name);
}

// The fallback is a new empty list for each call and not a null pointer, so callers may
// dereference it, and changes made to one such list do not show in the next. make_shared runs even
// when a script supplies the answer.
StrListPtr CapeOpenThermo::getLog(int manager, int package) {
    checkPackage(manager, package);
    record("getLog", manager, package);
    return rec().result<StrListPtr>("getLog", std::make_shared<StrList>());
}

void CapeOpenThermo::clearLog(int manager, int package) {
    checkPackage(manager, package);
    record("clearLog", manager, package);
}

// The text is kept only as part of the recorded call; getLog does not return it.
void CapeOpenThermo::addToLog(int manager, int package, const std::string& text) {
    checkPackage(manager, package);
    record("addToLog", manager, package, text);
}

StrListPtr CapeOpenThermo::getAllCompounds(int manager, const std::string& text) {
    checkManager(manager);
    record("getAllCompounds", manager, text);
    return rec().result<StrListPtr>("getAllCompounds", std::make_shared<StrList>());
}

StrListListPtr CapeOpenThermo::getAllCompoundsInformation(int manager, const std::string& text, const StrList& list) {
    checkManager(manager);
    record("getAllCompoundsInformation", manager, text, list);
    return rec().result<StrListListPtr>("getAllCompoundsInformation", std::make_shared<StrListList>());
}

// layout_.compounds stays as it is, so the count that getNCompounds falls back to does not grow.
void CapeOpenThermo::addCompounds(int manager, int package, const std::string& text, const StrList& compounds) {
    checkPackage(manager, package);
    record("addCompounds", manager, package, text, compounds);
}

void CapeOpenThermo::removeCompounds(int manager, int package, const StrList& compounds) {
    checkPackage(manager, package);
    record("removeCompounds", manager, package, compounds);
}

// Falls back to an empty list, while getNCompounds falls back to the layout's count. A test that
// uses both has to script this list when that count is not 0.
StrListPtr CapeOpenThermo::getCompounds(int manager, int package) {
    checkPackage(manager, package);
    record("getCompounds", manager, package);
    return rec().result<StrListPtr>("getCompounds", std::make_shared<StrList>());
}

int CapeOpenThermo::getNCompounds(int manager, int package) {
    checkPackage(manager, package);
    record("getNCompounds", manager, package);
    return rec().result<int>("getNCompounds", layout_.compounds);
}

// This call goes through checkCompound, which takes the manager and the package along with the
// compound, so no separate checkPackage is needed.
std::u16string CapeOpenThermo::getCompoundData(int manager, int package, int compound, const std::string& key) {
    checkCompound(manager, package, compound);
    record("getCompoundData", manager, package, compound, key);
    return rec().result<std::u16string>("getCompoundData", std::u16string());
}

StrListPtr CapeOpenThermo::getCompoundRealProperties(int manager, int package) {
    checkPackage(manager, package);
    record("getCompoundRealProperties", manager, package);
    return rec().result<StrListPtr>("getCompoundRealProperties", std::make_shared<StrList>());
}

StrListPtr CapeOpenThermo::getCompoundStringProperties(int manager, int package) {
    checkPackage(manager, package);
    record("getCompoundStringProperties", manager, package);
    return rec().result<StrListPtr>("getCompoundStringProperties", std::make_shared<StrList>());
}

std::string CapeOpenThermo::getCompoundPropertyInfo(int manager, int package, const std::string& first, const std::string& second) {
    checkPackage(manager, package);
    record("getCompoundPropertyInfo", manager, package, first, second);
    return rec().result<std::string>("getCompoundPropertyInfo", std::string());
}

std::string CapeOpenThermo::getCompoundPropertyCorrelationComment(int manager, int package, const std::string& first, const std::string& second, const std::string& third) {
    checkPackage(manager, package);
    record("getCompoundPropertyCorrelationComment", manager, package, first, second, third);
    return rec().result<std::string>("getCompoundPropertyCorrelationComment", std::string());
}

StrListListPtr CapeOpenThermo::getAllowedCompoundCorrelationProperties(int manager, int package) {
    checkPackage(manager, package);
    record("getAllowedCompoundCorrelationProperties", manager, package);
    return rec().result<StrListListPtr>("getAllowedCompoundCorrelationProperties", std::make_shared<StrListList>());
}

// The two lists are recorded without comparing their lengths, and passing three names leaves the
// count of getNPhases as it was.
void CapeOpenThermo::setPhases(int manager, int package, const StrList& first, const StrList& second) {
    checkPackage(manager, package);
    record("setPhases", manager, package, first, second);
}

StrListPtr CapeOpenThermo::getPhases(int manager, int package) {
    checkPackage(manager, package);
    record("getPhases", manager, package);
    return rec().result<StrListPtr>("getPhases", std::make_shared<StrList>());
}

int CapeOpenThermo::getNPhases(int manager, int package) {
    checkPackage(manager, package);
    record("getNPhases", manager, package);
    return rec().result<int>("getNPhases", layout_.phases);
}

// As with compounds, the one check receives all three indexes; the key is recorded without being
// examined.
std::u16string CapeOpenThermo::getPhaseData(int manager, int package, int phase, const std::string& key) {
    checkPhase(manager, package, phase);
    record("getPhaseData", manager, package, phase, key);
    return rec().result<std::u16string>("getPhaseData", std::u16string());
}

StrListPtr CapeOpenThermo::getAllModels(int manager) {
    checkManager(manager);
    record("getAllModels", manager);
    return rec().result<StrListPtr>("getAllModels", std::make_shared<StrList>());
}

// Any name is accepted, even one that getAllModels does not list, and getModel does not return it
// afterwards without a script.
void CapeOpenThermo::setModel(int manager, int package, const std::string& model) {
    checkPackage(manager, package);
    record("setModel", manager, package, model);
}

std::string CapeOpenThermo::getModel(int manager, int package) {
    checkPackage(manager, package);
    record("getModel", manager, package);
    return rec().result<std::string>("getModel", std::string());
}

StrListPtr CapeOpenThermo::getAllowedModelParams(int manager, int package) {
    checkPackage(manager, package);
    record("getAllowedModelParams", manager, package);
    return rec().result<StrListPtr>("getAllowedModelParams", std::make_shared<StrList>());
}

void CapeOpenThermo::setModelParam(int manager, int package, const std::string& parameter, const std::string& value) {
    checkPackage(manager, package);
    record("setModelParam", manager, package, parameter, value);
}

// A value given to setModelParam does not come back here: without a script the answer is an empty
// string for every parameter.
std::string CapeOpenThermo::getModelParamValue(int manager, int package, const std::string& parameter) {
    checkPackage(manager, package);
    record("getModelParamValue", manager, package, parameter);
    return rec().result<std::string>("getModelParamValue", std::string());
}

StrListPtr CapeOpenThermo::getAllowedModelParamValues(int manager, int package, const std::string& parameter) {
    checkPackage(manager, package);
    record("getAllowedModelParamValues", manager, package, parameter);
    return rec().result<StrListPtr>("getAllowedModelParamValues", std::make_shared<StrList>());
}

StrListPtr CapeOpenThermo::getAllBinaryParameterTypes(int manager, int package) {
    checkPackage(manager, package);
    record("getAllBinaryParameterTypes", manager, package);
    return rec().result<StrListPtr>("getAllBinaryParameterTypes", std::make_shared<StrList>());
}

StrListPtr CapeOpenThermo::getUsedBinaryParameterTypes(int manager, int package) {
    checkPackage(manager, package);
    record("getUsedBinaryParameterTypes", manager, package);
    return rec().result<StrListPtr>("getUsedBinaryParameterTypes", std::make_shared<StrList>());
}

// getBinaryParameter does not read the value back. The four strings are recorded in parameter
// order, which a test comparing the entry has to follow.
void CapeOpenThermo::setBinaryParameter(int manager, int package, const std::string& first, const std::string& second, const std::string& third, const std::string& fourth) {
    checkPackage(manager, package);
    record("setBinaryParameter", manager, package, first, second, third, fourth);
}

std::string CapeOpenThermo::getBinaryParameter(int manager, int package, const std::string& first, const std::string& second, const std::string& third) {
    checkPackage(manager, package);
    record("getBinaryParameter", manager, package, first, second, third);
    return rec().result<std::string>("getBinaryParameter", std::string());
}

std::string CapeOpenThermo::getBinaryParameterTypeUnitOfMeasure(int manager, int package, const std::string& type) {
    checkPackage(manager, package);
    record("getBinaryParameterTypeUnitOfMeasure", manager, package, type);
    return rec().result<std::string>("getBinaryParameterTypeUnitOfMeasure", std::string());
}

// This and the next two questions answer false by default, whatever the type, so caller code for
// symmetric, diagonal or required types is reached only with a script.
bool CapeOpenThermo::isBinaryParameterTypeSymmetric(int manager, int package, const std::string& type) {
    checkPackage(manager, package);
    record("isBinaryParameterTypeSymmetric", manager, package, type);
    return rec().result<bool>("isBinaryParameterTypeSymmetric", false);
}

bool CapeOpenThermo::isBinaryParameterTypeDiagonal(int manager, int package, const std::string& type) {
    checkPackage(manager, package);
    record("isBinaryParameterTypeDiagonal", manager, package, type);
    return rec().result<bool>("isBinaryParameterTypeDiagonal", false);
}

bool CapeOpenThermo::isBinaryParameterTypeRequired(int manager, int package, const std::string& type) {
    checkPackage(manager, package);
    record("isBinaryParameterTypeRequired", manager, package, type);
    return rec().result<bool>("isBinaryParameterTypeRequired", false);
}

// Falls back to 0 instead of a layout count, so a loop over the properties does nothing without a
// script.
int CapeOpenThermo::getNProps(int manager, int package, const std::string& text) {
    checkPackage(manager, package);
    record("getNProps", manager, package, text);
    return rec().result<int>("getNProps", 0);
}

// index is recorded but not checked, unlike the manager and the package: a negative value or one
// past the count from getNProps gets the usual answer.
std::u16string CapeOpenThermo::getProp(int manager, int package, const std::string& text, int index) {
    checkPackage(manager, package);
    record("getProp", manager, package, text, index);
    return rec().result<std::u16string>("getProp", std::u16string());
}

std::u16string CapeOpenThermo::getPropUnit(int manager, int package, const std::string& first, const std::string& second, const std::string& third) {
    checkPackage(manager, package);
    record("getPropUnit", manager, package, first, second, third);
    return rec().result<std::u16string>("getPropUnit", std::u16string());
}

// Evaluates nothing. The result is text from a script or else empty, so a caller that converts it
// to a number must cope with an empty string.
std::u16string CapeOpenThermo::evalConstant(int manager, int package, const std::string& first, const std::string& second, const std::string& third) {
    checkPackage(manager, package);
    record("evalConstant", manager, package, first, second, third);
    return rec().result<std::u16string>("evalConstant", std::u16string());
}

// The spelling of this name is also the text given to record and result, so a script or a test has
// to use it exactly. The fallback list has no entries, so a caller must test its size before
// reading a limit from it.
DoubleListPtr CapeOpenThermo::getTDepProperyLimits(int manager, int package, const std::string& first, const std::string& second) {
    checkPackage(manager, package);
    record("getTDepProperyLimits", manager, package, first, second);
    return rec().result<DoubleListPtr>("getTDepProperyLimits", std::make_shared<DoubleList>());
}

// The two integer lists are recorded as they come; their entries are not run through checkPhase or
// checkCompound.
StrListListPtr CapeOpenThermo::getOneTwoPhaseFunctions(int manager, int package, const std::string& text, const IntList& first, const IntList& second) {
    checkPackage(manager, package);
    record("getOneTwoPhaseFunctions", manager, package, text, first, second);
    return rec().result<StrListListPtr>("getOneTwoPhaseFunctions", std::make_shared<StrListList>());
}

// The lists and strings are recorded in parameter order after the two indexes. Swapping two of the
// six strings in a call would still compile, as they share a type, and would show only in the
// record.
StrListListPtr CapeOpenThermo::getFlashFunNameUnitDescr(int manager, int package, const StrList& first, const StrList& second, const StrList& third, const std::string& a, const std::string& b, const std::string& c, const std::string& d, const std::string& e, const std::string& f) {
    checkPackage(manager, package);
    record("getFlashFunNameUnitDescr", manager, package, first, second, third, a, b, c, d, e, f);
    return rec().result<StrListListPtr>("getFlashFunNameUnitDescr", std::make_shared<StrListList>());
}

bool CapeOpenThermo::isPhaseEquilibriumSupported(int manager, int package, const StrList& first, const StrList& second, const std::string& text) {
    checkPackage(manager, package);
    record("isPhaseEquilibriumSupported", manager, package, first, second, text);
    return rec().result<bool>("isPhaseEquilibriumSupported", false);
}

StrListListPtr CapeOpenThermo::checkCalculator(int manager, int package) {
    checkPackage(manager, package);
    record("checkCalculator", manager, package);
    return rec().result<StrListListPtr>("checkCalculator", std::make_shared<StrListList>());
}
