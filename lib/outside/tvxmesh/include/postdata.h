// PostData, post-processing data of the outside extended-mesh library (stand-in shell).
#pragma once

#include <string>

#include "serializable.h"
#include "tvxmesh_export.h"

// An empty shell of post-processing data: it names its class and can be held in work spaces and property
// lists; its content and serialized form come later, so serializeRaw and deserializeRaw throw
// "Unsupported_xmesh_operation". Default visibility: held in boost::any values and cast in
// other libraries.
class TVXMESH_API PostData : public qnbase::Serializable {
public:
    PostData();
    ~PostData() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    // "TvPostData".
    std::string getClassID() const override;
};
