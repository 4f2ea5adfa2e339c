// The native-file record of Geom2Virtual: one layout, written and read.
#include "geom2virtual.h"

#include <string>

#include "exception.h"
#include "geom2real.h"
#include "prop.h"
#include "serializable.h"
#include "virtualtopo.h"

#undef QN_SRC
#define QN_SRC (std::string("geom2virtual"))

void Geom2Virtual::serializeRaw(OSerialStream& os, qnbase::Prop& prop) const {
    os << VERSION;
    os.addComment("version");
    os << getType();
    os.addComment("type");
    os << voidsAreLabeled();
    os.addComment("voidsLabeled");
    os << getGTol();
    os.addComment("gtol");
    os << getResTol();
    os.addComment("resTol");
    os.addComment("");
    realGeom_->serialize(os, prop);
    os.addComment("");
    virtTopo_->serialize(os, prop);
}

void Geom2Virtual::deserializeRaw(ISerialStream& is) {
    int version = 0;
    is >> version;
    if (version != VERSION) QN_THROW("Incompatible_native_file_version", "Version", version);
    int type = -1;
    bool voidsLabeled = false;
    double gtol = 0.0, resTol = 0.0;
    is >> type >> voidsLabeled >> gtol >> resTol;
    std::shared_ptr<Geom2Real> real = geom2real_cast(geom_cast(qnbase::Serializable::deserializePolymorphic(is)));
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
    resetEdgePolygons();
    resetAdjCache();
    virtTopo_->convertOldVersion(*this);
    setupArcLengthParameters();
}
