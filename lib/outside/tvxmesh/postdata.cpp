// PostData of the stand-in extended-mesh library.
#include "postdata.h"

#include "exception.h"

PostData::PostData() = default;

PostData::~PostData() = default;

void PostData::serializeRaw(OSerialStream&, qnbase::Prop&) const {
    QN_THROW("Unsupported_xmesh_operation", "PostData::serializeRaw");
}

void PostData::deserializeRaw(ISerialStream&) {
    QN_THROW("Unsupported_xmesh_operation", "PostData::deserializeRaw");
}

std::string PostData::getClassID() const {
    return "TvPostData";
}
