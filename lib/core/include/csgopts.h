// The decomposition options of the kernel operations (qngeom::CsgOpts and its kinds), their
// numeric parameters (qngeom::CsgParam) and the validator of the option "csgopts".
#pragma once

#include <boost/any.hpp>

#include "prop.h"
#include "tvgeom_export.h"

namespace qngeom {

// Pair-analysis mode read by the kernels; every fixed kind uses Default.
enum PairAnalysis : int { PairAnalysisNone = 0, PairAnalysisDefault = 2 };

// Switches of a decomposition, read by the kernels. Made only through the kinds below; the
// option "csgopts" holds a std::shared_ptr<CsgOpts> owning one of them, shared by every holder
// of the pointer, so that a change through one holder is seen by all.
class TVGEOM_API CsgOpts {
public:
    // True when any of kernelFlag1 to kernelFlag6 is set or pairAnalysis is 0.
    bool createBoundingBox() const;

    bool selfOperation = false;
    bool kernelFlag1 = false;
    bool kernelFlag2 = false;
    bool kernelFlag3 = false;
    bool kernelFlag4 = false;
    bool kernelFlag5 = false;
    bool kernelFlag6 = false;
    bool kernelFlag7 = false;
    PairAnalysis pairAnalysis = PairAnalysisDefault;
    bool kernelFlag8 = false;
    bool kernelFlag9 = false;
    bool kernelFlag10 = false;
    bool kernelFlag11 = false;

protected:
    CsgOpts() = default;
};

// Boolean operations: flags 1 to 7 set, 8 to 10 set, 11 clear.
class TVGEOM_API BooleanOpts : public CsgOpts {
public:
    BooleanOpts();
};

// Canonization and solidification: only flags 7 and 9 set.
class TVGEOM_API CanonizationOpts : public CsgOpts {
public:
    CanonizationOpts();
};

// Imprinting of a level: flag 1 always; 2 and 3 above level 1; 4 and 5 at level 3 exactly;
// flags 9 and 10 set.
class TVGEOM_API ImprintOpts : public CsgOpts {
public:
    explicit ImprintOpts(int level);
};

// No imprinting: flag 1 and 9 set, pair analysis as given.
class TVGEOM_API NoImprintOpts : public CsgOpts {
public:
    explicit NoImprintOpts(PairAnalysis mode);
};

// Numeric parameters of the kernels, a plain record: the fields are read and written by name
// or through the accessors.
class TVGEOM_API CsgParam {
public:
    static constexpr double defaultGTol = 1e-10;
    static constexpr double defaultResTol = 1e-4;
    static constexpr double defaultRepairTol = 1e-4;

    double getGTol() const { return gtol; }
    double getIterFactor() const { return iterFactor; }
    int getPolRes() const { return polRes; }
    double getResTol() const { return resTol; }
    double getRepairTol() const { return repairTol; }
    void setGTol(double value) { gtol = value; }
    void setRepairTol(double value) { repairTol = value; }
    // 5 x iterFactor, truncated toward zero.
    int getShootIter() const;

    double gtol = defaultGTol;
    double iterFactor = 1.0;
    int polRes = 50;
    double resTol = defaultResTol;
    double repairTol = defaultRepairTol;
};

// The validator of "csgopts": accepts exactly a std::shared_ptr<CsgOpts> (a pointer declared
// to one of the kinds is refused) and defaults to a new BooleanOpts.
class TVGEOM_API ChkCsgOpts : public qnbase::Check {
public:
    bool parse(boost::any& value) const override;
    bool getDefault(boost::any& value) const override;
    void typeDescr(std::string& text) const override;
    ~ChkCsgOpts() override;
};

}  // namespace qngeom
