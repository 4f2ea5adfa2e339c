// The native-file record of Geom3Virtual: its writer for the versions "compat" chooses and
// its reader of versions 0 to 2.
#include "geom3virtual.h"

#include <string>

#include "exception.h"
#include "geom3real.h"
#include "prop.h"
#include "serializable.h"
#include "virtualtopo.h"

#undef QN_SRC
#define QN_SRC (std::string("geom3virtual"))

namespace {

int recordVersion(const std::string& compat) {
    if (compat == "3.5a" || compat == "4.0" || compat == "4.0a") return 0;
    if (compat == "4.2a" || compat == "4.3b") return 1;
    return Geom3Virtual::VERSION;
}

} // namespace

void Geom3Virtual::serializeRaw(OSerialStream& os, qnbase::Prop& prop) const {
    prop.check("compat", true);
    const int version = recordVersion(prop.getString("compat"));
    os << version;
    os.addComment("version");
    os << getType();
    os.addComment("type");
    if (version >= 1) {
        os << voidsAreLabeled();
        os.addComment("voidsLabeled");
    }
    os << getGTol();
    os.addComment("gtol");
    os << getResTol();
    os.addComment("resTol");
    os.addComment("");
    realGeom_->serialize(os, prop);
    os.addComment("");
    virtTopo_->serialize(os, prop);
    if (version == VERSION) serializeAttributes(os, prop);
}

void Geom3Virtual::deserializeRaw(ISerialStream& is) {
    int version = 0;
    is >> version;
    if (version < 0 || version > VERSION) QN_THROW("Incompatible_native_file_version", "Version", version);
    int type = -1;
    bool voidsLabeled = false;
    double gtol = 0.0, resTol = 0.0;
    is >> type;
    if (version >= 1) is >> voidsLabeled;
    is >> gtol >> resTol;
    std::shared_ptr<Geom3Real> real = geom3real_cast(geom_cast(qnbase::Serializable::deserializePolymorphic(is)));
    // The record replaces every entity list: the topology needs only its dimension and the
    // real counts, which init would give along with entities the record drops.
    auto topo = std::make_shared<qngeom::VirtualTopo>(real->getSdim());
    topo->updateNumRealEnt(*real);
    topo->deserialize(is);

    setType(type);
    setVoidsLabeled(voidsLabeled);
    setGTol(gtol);
    setResTol(resTol);
    realGeom_ = real;
    virtTopo_ = topo;
    dropRenderCache();
    resetEdgePolygons();
    resetAdjCache();
    virtTopo_->convertOldVersion(*this);
    if (version == VERSION) deserializeAttributes(is);
}
