// Geom2Vtx: the default slots of a 2-D vertex.
#include "geom2vtx.h"

#include "exception.h"

Geom2Vtx::~Geom2Vtx() = default;

double Geom2Vtx::getRelTol() const { QN_THROW("Unsupported_operation_on_this_type_of_object"); }
