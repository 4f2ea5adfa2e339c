// Stand-in of the outside native geometry kernel: its initialisation, counted.
#include "tvtavrelgeom.h"

#include "exception.h"
#include "initializegeom.h"
#include "itavrelgeomutil.h"
#include "standinhook.h"
#include "tavrelgeomutil.h"
#include "utilserialfactory.h"

namespace {
// Runs the hook before anything else on each initialisation, so that a non-empty key from it is
// thrown before the utilities, the geometry layer and the kernel are set up, in that order; the
// standin functions share this hook.
StandInHook hook;
}  // namespace

void initializeTavrelGeom() {
    std::string failure = hook.enter();
    if (!failure.empty()) QN_THROW(failure);
    qnutil::initializeUtil();
    qngeom::initializeGeom();
    qntavrel::installKernel();
}

namespace qntavrelgeom::standin {
int calls() { return hook.calls(); }
void setFailure(const std::string& key) { hook.setFailure(key); }
std::shared_ptr<ITavrelGeomUtil> makeKernel() { return qntavrel::makeKernel(); }
}  // namespace qntavrelgeom::standin
