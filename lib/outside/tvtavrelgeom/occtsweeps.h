// The kernel's extrusion and revolution slots for 3-D table parts. Private to the kernel; no Open
// CASCADE header is seen here.
#pragma once

#include <memory>

class Geom3;
namespace qnbase {
class Prop;
}

namespace qntavrel {

// Slot extrude of ITavrelGeomUtil: geom must be a Tavrel3Part ("Internal_geometry_error",
// "Tavrel3Part object expected") and is replaced by a new part, its extrusion as
// Tavrel3Part::extrude makes it; the part given is not changed. Returns 0, the history entry
// of the part before the call. The flag is not read.
int extrude(std::shared_ptr<Geom3>& geom, qnbase::Prop& opts, bool flag);

// Slot revolve of ITavrelGeomUtil: the same for the revolution of Tavrel3Part::revolve. out is
// not written, the flag not read.
void revolve(std::shared_ptr<Geom3>& geom, qnbase::Prop& in, qnbase::Prop& out, bool flag);

}  // namespace qntavrel
