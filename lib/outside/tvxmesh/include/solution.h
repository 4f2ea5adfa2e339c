// Solution, a solution of the outside extended-mesh library (stand-in).
#pragma once

#include <cstdint>
#include <string>

#include "serializable.h"
#include "tvxmesh_export.h"

// A named solution. Default visibility: it is held in boost::any values and cast in other
// libraries. Its fields and serialized form come later: serializeRaw and deserializeRaw throw
// "Unsupported_xmesh_operation".
class TVXMESH_API Solution : public qnbase::Serializable {
public:
    explicit Solution(const std::string& name);
    ~Solution() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    // "TvSolution".
    std::string getClassID() const override;

    const std::string& getName() const;

private:
    std::string name_;
};
