// Installation of the stand-in kernel's interface and of its manifolds' serial factory.
#pragma once

#include <memory>

class ITavrelGeomUtil;

namespace qntavrel {
// A new instance of the kernel interface, not installed.
std::shared_ptr<ITavrelGeomUtil> makeKernel();
// Installs the kernel interface (tavrelGeomUtil) and registers the serial factory of the
// kernel's manifolds, once per process; later calls do nothing. The library's finaliser clears
// the interface again.
void installKernel();
namespace occt {
// Turns Open CASCADE's parallel mode off for good (installKernel does), so that results never
// depend on thread timing. Defined with the Booleans.
void setSerial();
}  // namespace occt
// Registers the options of the sketch operations ("edge2", "editvtx", "editcoord") and of the
// interpolation curves ("ipolpoints", "ipoltangents", "ipolclosed") that the
// geometry library does not register itself (installKernel does). Defined with them.
void registerSketchOptions();
} // namespace qntavrel
