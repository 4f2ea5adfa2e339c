// The render carriers of geometries: qndatacarrier::IDataCarrier, RenderDrawGeom, the 3-D kind
// RenderDrawGeom3D and its drawing carrier RenderDraw3D.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qnvecalloc.h"
#include "serializable.h"
#include "tvdatacarrier_export.h"

namespace qndatacarrier {

// What every carrier of this library says of itself.
class TVDATACARRIER_API IDataCarrier {
public:
    IDataCarrier() = default;
    IDataCarrier(const IDataCarrier&) = default;
    IDataCarrier& operator=(const IDataCarrier&) = default;
    virtual ~IDataCarrier();
    virtual int getDataCarrierType() const = 0;
};

// The base of the render carriers of geometries, sketches and meshes, held by std::shared_ptr
// and shared between work spaces. id, label and type are plain fields that callers read and
// write by name. Operations whose contents are not built yet throw
// "Unsupported_data_carrier_operation" (file "renderdrawgeom").
class TVDATACARRIER_API RenderDrawGeom : public qnbase::Serializable, public IDataCarrier {
public:
    RenderDrawGeom(const RenderDrawGeom&) = default;
    RenderDrawGeom& operator=(const RenderDrawGeom&) = default;
    ~RenderDrawGeom() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    // A deep copy under a new shared pointer.
    virtual std::shared_ptr<RenderDrawGeom> clone() const = 0;
    // A consistency check of the carrier; returns nothing, throws on a fault.
    virtual void checkIsRegular() const;
    virtual void getBoundingBox(int n, const qnvec::Vector<int>& list, qnvec::Vector<double>& out) const;
    virtual void getBoundingBox(qnvec::Vector<float>& out) const;
    // Bytes held by the carrier.
    virtual std::uint64_t getSizeInMemory() const;

    // 1, 2 or 3.
    int getSDim() const { return sdim_; }
    void setLabel(const std::string& text) { label = text; }

    std::int32_t id = 0;
    std::string label;
    std::int32_t type = 0;

protected:
    RenderDrawGeom(int sdim, int typeCode);

private:
    int sdim_;
};

// The 3-D carriers.
class TVDATACARRIER_API RenderDrawGeom3D : public RenderDrawGeom {
public:
    enum Type3D : int { TYPE3D_DEFAULT = 0 };

    ~RenderDrawGeom3D() override;

protected:
    explicit RenderDrawGeom3D(int typeCode);
};

// The drawing carrier of a 3-D geometry; empty when made.
class TVDATACARRIER_API RenderDraw3D : public RenderDrawGeom3D {
public:
    RenderDraw3D();
    // An empty carrier of the given type; flags is kept as given.
    RenderDraw3D(Type3D type, int flags);
    RenderDraw3D(const RenderDraw3D&) = default;
    RenderDraw3D& operator=(const RenderDraw3D&) = default;
    ~RenderDraw3D() override;

    std::string getClassID() const override { return "RenderDraw3D"; }
    int getDataCarrierType() const override;
    std::shared_ptr<RenderDrawGeom> clone() const override;

    int getFlags() const { return flags_; }

private:
    int flags_ = 0;
};

} // namespace qndatacarrier
