// The kernel's Booleans over Open CASCADE: the general fuse of table parts with its history.
// Private to the kernel.
#pragma once

#include <vector>

#include "occtbridge.h"

namespace qntavrel::occt {

// The result of a Boolean: the table, the relative and absolute repair tolerances used, and one
// history per input.
struct BooleanResult {
    Part3Table table;
    double repairTol = 0.0;
    double absRepairTol = 0.0;
    std::vector<EntityHistory> history;
};

// The general fuse of the inputs as one table: every cell inside an input domain is a domain,
// interior boundaries kept; type the inputs' common type, -1 when they differ. The fuzzy value
// is repairTol times the largest coordinate of the inputs. Serial (Open CASCADE's parallel mode
// stays off). Errors that the algorithm reports throw "Internal_error_geometry_decomposition"
// with the alert names; Open CASCADE failures as guarded. No inputs give an empty table.
TVTAVRELGEOM_API BooleanResult generalFuse(const std::vector<const Part3Table*>& inputs, double repairTol, double scale);

}  // namespace qntavrel::occt
