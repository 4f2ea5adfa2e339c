// CapeOpenThermo, the thermodynamic property packages of the outside extended-mesh library
// (stand-in): its managers, their packages, and each package's compounds, phases, model,
// binary parameters, properties and flash functions.
//
// Every operation records its call in xmesh::standin::recorder() (standinrecorder.h), the
// constructor as "CapeOpenThermo" with its flag and the static cleanUp as "cleanUp", and then
// returns its scripted result or its default (0, false, empty; the list operations a share of
// an empty list). A scripted list result may be a null pointer. Nothing is loaded: the
// managers are those of the layout in force when the object is made or its managers are
// initialised (xmesh::standin::setThermoLayout), and the manager, package, compound and phase
// indices the operations take are checked against it: one outside it throws
// "Index_out_of_range_thermo" (source "capeopenthermo") with one parameter named after the
// index ("manager", "package", "compound", "phase") holding its value, before anything is
// recorded. The recorder's injected failures
// are thrown after the call is recorded. Calls on one object may run on several threads at
// once, except initCapeOpenManagers, which replaces the layout the others check against.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "qnvecalloc.h"
#include "tvxmesh_export.h"

namespace xmesh::standin {

// The counts that a CapeOpenThermo made or initialised next knows: managers, packages of
// each manager, compounds and phases of each package. All 0 at first.
struct ThermoLayout {
    int managers = 0;
    int packages = 0;
    int compounds = 0;
    int phases = 0;
};

TVXMESH_API void setThermoLayout(const ThermoLayout& layout);
TVXMESH_API ThermoLayout thermoLayout();

}  // namespace xmesh::standin

class TVXMESH_API CapeOpenThermo {
public:
    using StrList = qnvec::Vector<std::string>;
    using StrListList = qnvec::Vector<StrList>;
    using IntList = qnvec::Vector<int>;
    using DoubleList = qnvec::Vector<double>;
    using StrListPtr = std::shared_ptr<StrList>;
    using StrListListPtr = std::shared_ptr<StrListList>;
    using DoubleListPtr = std::shared_ptr<DoubleList>;

    explicit CapeOpenThermo(bool flag);
    CapeOpenThermo(const CapeOpenThermo&) = delete;
    CapeOpenThermo& operator=(const CapeOpenThermo&) = delete;
    ~CapeOpenThermo();

    // Releases what the process holds of the property-package components.
    static void cleanUp();

    // The object, managers and packages.
    void clear();
    // Takes the managers of the current layout; the pair names what was found (scripted).
    std::pair<std::string, std::string> initCapeOpenManagers(bool capeOpen);
    int getNManagers();
    bool isCapeOpenManager(int manager);
    std::u16string getManagerData(int manager, const std::string& key);
    int getManagerIndex(const std::u16string& first, const std::u16string& second);
    int getNPackages(int manager);
    std::u16string getPackageData(int manager, int package, const std::string& key);
    void createPackage(int manager, const std::string& first, const std::string& second);
    void createPackageFromFile(int manager, const std::string& first, const std::string& second);
    bool createPackageFromPersistenceData(int manager, const std::u16string& first, const std::u16string& second);
    void clearPackageFromPersistenceData(int manager, const std::u16string& text);
    void savePackage(int manager, int package, const std::string& text);
    void removePackage(int manager, int package);
    void setPackageName(int manager, int package, const std::string& name);
    StrListPtr getLog(int manager, int package);
    void clearLog(int manager, int package);
    void addToLog(int manager, int package, const std::string& text);

    // Compounds, phases and models.
    StrListPtr getAllCompounds(int manager, const std::string& text);
    StrListListPtr getAllCompoundsInformation(int manager, const std::string& text, const StrList& list);
    void addCompounds(int manager, int package, const std::string& text, const StrList& compounds);
    void removeCompounds(int manager, int package, const StrList& compounds);
    StrListPtr getCompounds(int manager, int package);
    int getNCompounds(int manager, int package);
    std::u16string getCompoundData(int manager, int package, int compound, const std::string& key);
    StrListPtr getCompoundRealProperties(int manager, int package);
    StrListPtr getCompoundStringProperties(int manager, int package);
    std::string getCompoundPropertyInfo(int manager, int package, const std::string& first,
                                        const std::string& second);
    std::string getCompoundPropertyCorrelationComment(int manager, int package, const std::string& first,
                                                      const std::string& second, const std::string& third);
    StrListListPtr getAllowedCompoundCorrelationProperties(int manager, int package);
    void setPhases(int manager, int package, const StrList& first, const StrList& second);
    StrListPtr getPhases(int manager, int package);
    int getNPhases(int manager, int package);
    std::u16string getPhaseData(int manager, int package, int phase, const std::string& key);
    StrListPtr getAllModels(int manager);
    void setModel(int manager, int package, const std::string& model);
    std::string getModel(int manager, int package);
    StrListPtr getAllowedModelParams(int manager, int package);
    void setModelParam(int manager, int package, const std::string& parameter, const std::string& value);
    std::string getModelParamValue(int manager, int package, const std::string& parameter);
    StrListPtr getAllowedModelParamValues(int manager, int package, const std::string& parameter);

    // Binary parameters, properties and flash functions.
    StrListPtr getAllBinaryParameterTypes(int manager, int package);
    StrListPtr getUsedBinaryParameterTypes(int manager, int package);
    void setBinaryParameter(int manager, int package, const std::string& first, const std::string& second,
                            const std::string& third, const std::string& fourth);
    std::string getBinaryParameter(int manager, int package, const std::string& first, const std::string& second,
                                   const std::string& third);
    std::string getBinaryParameterTypeUnitOfMeasure(int manager, int package, const std::string& type);
    bool isBinaryParameterTypeSymmetric(int manager, int package, const std::string& type);
    bool isBinaryParameterTypeDiagonal(int manager, int package, const std::string& type);
    bool isBinaryParameterTypeRequired(int manager, int package, const std::string& type);
    int getNProps(int manager, int package, const std::string& text);
    std::u16string getProp(int manager, int package, const std::string& text, int index);
    std::u16string getPropUnit(int manager, int package, const std::string& first, const std::string& second,
                               const std::string& third);
    std::u16string evalConstant(int manager, int package, const std::string& first, const std::string& second,
                                const std::string& third);
    DoubleListPtr getTDepProperyLimits(int manager, int package, const std::string& first, const std::string& second);
    StrListListPtr getOneTwoPhaseFunctions(int manager, int package, const std::string& text, const IntList& first,
                                           const IntList& second);
    StrListListPtr getFlashFunNameUnitDescr(int manager, int package, const StrList& first, const StrList& second,
                                            const StrList& third, const std::string& a, const std::string& b,
                                            const std::string& c, const std::string& d, const std::string& e,
                                            const std::string& f);
    bool isPhaseEquilibriumSupported(int manager, int package, const StrList& first, const StrList& second,
                                     const std::string& text);
    StrListListPtr checkCalculator(int manager, int package);

private:
    static void check(const char* name, int index, int count) {
        if (index < 0 || index >= count) [[unlikely]]
            outOfRange(name, index);
    }
    [[noreturn]] static void outOfRange(const char* name, int index);
    void checkManager(int manager) const { check("manager", manager, layout_.managers); }
    void checkPackage(int manager, int package) const {
        checkManager(manager);
        check("package", package, layout_.packages);
    }
    void checkCompound(int manager, int package, int compound) const {
        checkPackage(manager, package);
        check("compound", compound, layout_.compounds);
    }
    void checkPhase(int manager, int package, int phase) const {
        checkPackage(manager, package);
        check("phase", phase, layout_.phases);
    }

    xmesh::standin::ThermoLayout layout_;
};
