// Geom3Fac: the face interface's destructor.
#include "geom3fac.h"

Geom3Fac::~Geom3Fac() = default;
