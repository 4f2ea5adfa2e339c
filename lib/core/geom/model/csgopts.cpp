// The decomposition option records of the kernels and the validator of "csgopts".
#include "csgopts.h"

#include <memory>

namespace qngeom {

// One of the first six flags is enough, and so is PairAnalysisNone with all flags off; flags 7 to
// 10 have no say.
bool CsgOpts::createBoundingBox() const {
    return kernelFlag1 || kernelFlag2 || kernelFlag3 || kernelFlag4 || kernelFlag5 || kernelFlag6 ||
           pairAnalysis == PairAnalysisNone;
}

BooleanOpts::BooleanOpts() {
    kernelFlag1 = kernelFlag2 = kernelFlag3 = kernelFlag4 = kernelFlag5 = kernelFlag6 = kernelFlag7 = true;
    kernelFlag8 = kernelFlag9 = kernelFlag10 = true;
}

CanonizationOpts::CanonizationOpts() {
    kernelFlag7 = true;
    kernelFlag9 = true;
}

// Level 1 leaves flags 2 to 5 off, level 2 sets 2 and 3, and level 3 sets all four.
ImprintOpts::ImprintOpts(int level) {
    kernelFlag1 = true;
    kernelFlag2 = kernelFlag3 = level > 1;
    kernelFlag4 = kernelFlag5 = level == 3;
    kernelFlag9 = kernelFlag10 = true;
}

NoImprintOpts::NoImprintOpts(PairAnalysis mode) {
    kernelFlag1 = true;
    pairAnalysis = mode;
    kernelFlag9 = true;
}

int CsgParam::getShootIter() const {
    // The cast cuts toward zero, so an iterFactor of 1.5 gives 7.
    return static_cast<int>(5 * iterFactor);
}

ChkCsgOpts::~ChkCsgOpts() = default;

bool ChkCsgOpts::parse(boost::any& value) const {
    return boost::any_cast<std::shared_ptr<CsgOpts>>(&value) != nullptr;
}

bool ChkCsgOpts::getDefault(boost::any& value) const {
    // boost::any compares exact types, so the pointer is converted to the base type first; parse
    // would refuse a stored pointer to BooleanOpts.
    value = std::shared_ptr<CsgOpts>(std::make_shared<BooleanOpts>());
    return true;
}

void ChkCsgOpts::typeDescr(std::string& text) const {
    text = "Decomposition options.";
}

}  // namespace qngeom
