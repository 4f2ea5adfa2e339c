// The simple constraint symbols: one glyph anchored at a base position with a screen-space
// displacement, plus the carrier values the constraint-geometry library stores with them.
#pragma once

#include <memory>
#include <string>

#include "desymboldata.h"
#include "desymbolpart.h"
#include "tvdrawedit_export.h"

// The base of the six simple constraints. Every kind holds a subset of the carrier values
// (entity, edge, vertex, edge parameter, edge and vertex displacement); the field list of the
// kind fixes which ones its record and print form carry, in that order.
class TVDRAWEDIT_API DESymbolDataSimpleConstraint : public DESymbolData {
public:
    // Which carrier values a kind holds, as bits.
    enum Field : int { Entity = 1, Edge = 2, Vertex = 4, EdgePar = 8, EdgeDispl = 16, VertexDispl = 32 };

    ~DESymbolDataSimpleConstraint() override;

    void serializeRaw(OSerialStream& os) const override;
    void deserializeRaw(ISerialStream& is) override;
    void print(std::ostream& os) const override;
    // One glyph at the base position; the manager is not used.
    void createParts(const DrawEditManager& manager) override;

    const qnvec::DVec2& getBasePos() const { return basePos_; }
    void setBasePos(const qnvec::DVec2& p) { basePos_ = p; }
    const qnvec::DVec2& getDispl() const { return displ_; }
    void setDispl(const qnvec::DVec2& d) { displ_ = d; }

protected:
    DESymbolDataSimpleConstraint(DESymbolDataUtil::DESymbolType type, int id, DESymbolPartConstraint::ConstraintType glyph,
                                 int fields);

    int symbolEntity_ = 1;
    int symbolEdg_ = -1;
    int symbolVtx_ = -1;
    double symbolEdgPar_ = 0.5;
    double symbolEdgDispl_ = 0;
    qnvec::DVec2 symbolVtxDispl_{0, 0};

private:
    qnvec::DVec2 basePos_{0, 0};
    qnvec::DVec2 displ_{0, 0};
    DESymbolPartConstraint::ConstraintType glyph_;
    int fields_;
};

// Accessors of the carrier values, for the kinds that hold them.
#define DE_SYMBOL_ENTITY_ACCESSORS                                          \
    int getSymbolEntity() const { return symbolEntity_; }                   \
    void setSymbolEntity(int v) { assignScalar(symbolEntity_, v); }
#define DE_SYMBOL_EDGE_ACCESSORS                                            \
    int getSymbolEdg() const { return symbolEdg_; }                         \
    void setSymbolEdg(int v) { assignScalar(symbolEdg_, v); }
#define DE_SYMBOL_VERTEX_ACCESSORS                                          \
    int getSymbolVtx() const { return symbolVtx_; }                         \
    void setSymbolVtx(int v) { assignScalar(symbolVtx_, v); }
#define DE_SYMBOL_EDGE_VALUE_ACCESSORS                                      \
    double getSymbolEdgPar() const { return symbolEdgPar_; }                \
    void setSymbolEdgPar(double v) { assignScalar(symbolEdgPar_, v); }      \
    double getSymbolEdgDispl() const { return symbolEdgDispl_; }            \
    void setSymbolEdgDispl(double v) { assignScalar(symbolEdgDispl_, v); }
#define DE_SYMBOL_VERTEX_DISPL_ACCESSORS                                    \
    const qnvec::DVec2& getSymbolVtxDispl() const { return symbolVtxDispl_; } \
    void setSymbolVtxDispl(const qnvec::DVec2& v) { assign(symbolVtxDispl_, v); }

class TVDRAWEDIT_API DESymbolDataCoincident : public DESymbolDataSimpleConstraint {
public:
    DE_SYMBOL_KIND(DESymbolDataCoincident)
    DE_SYMBOL_ENTITY_ACCESSORS
    DE_SYMBOL_EDGE_VALUE_ACCESSORS
    DE_SYMBOL_VERTEX_DISPL_ACCESSORS
};

class TVDRAWEDIT_API DESymbolDataConcentric : public DESymbolDataSimpleConstraint {
public:
    DE_SYMBOL_KIND(DESymbolDataConcentric)
    DE_SYMBOL_EDGE_ACCESSORS
    DE_SYMBOL_VERTEX_ACCESSORS
    DE_SYMBOL_EDGE_VALUE_ACCESSORS
    DE_SYMBOL_VERTEX_DISPL_ACCESSORS
};

class TVDRAWEDIT_API DESymbolDataParallel : public DESymbolDataSimpleConstraint {
public:
    DE_SYMBOL_KIND(DESymbolDataParallel)
    DE_SYMBOL_EDGE_ACCESSORS
    DE_SYMBOL_EDGE_VALUE_ACCESSORS
};

class TVDRAWEDIT_API DESymbolDataPerpendicular : public DESymbolDataSimpleConstraint {
public:
    DE_SYMBOL_KIND(DESymbolDataPerpendicular)
    DE_SYMBOL_ENTITY_ACCESSORS
    DE_SYMBOL_EDGE_VALUE_ACCESSORS
};

class TVDRAWEDIT_API DESymbolDataPosition : public DESymbolDataSimpleConstraint {
public:
    DE_SYMBOL_KIND(DESymbolDataPosition)
    DE_SYMBOL_VERTEX_DISPL_ACCESSORS
    // The glyph; createParts must have run.
    const DESymbolPartConstraint& getPosition() const;
};

class TVDRAWEDIT_API DESymbolDataTangent : public DESymbolDataSimpleConstraint {
public:
    DE_SYMBOL_KIND(DESymbolDataTangent)
    DE_SYMBOL_ENTITY_ACCESSORS
    DE_SYMBOL_EDGE_VALUE_ACCESSORS
};
