// The native geometry file: Geom::save and the binary and text writers over it.
#include "geom.h"

#include "exception.h"

void Geom::save(const GeomList&, OSerialStream&) { QN_THROW("Not_yet_implemented"); }

void Geom::saveBinaryFile(const GeomList&, const std::u16string&) { QN_THROW("Not_yet_implemented"); }

void Geom::saveTextFile(const GeomList&, const std::u16string&) { QN_THROW("Not_yet_implemented"); }
