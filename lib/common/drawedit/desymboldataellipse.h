// DESymbolDataEllipse, the size record of a whole ellipse; it has no display parts.
#pragma once

#include <array>
#include <string>

#include "desymboldata.h"
#include "tvdrawedit_export.h"

class TVDRAWEDIT_API DESymbolDataEllipse : public DESymbolData {
public:
    DE_SYMBOL_KIND(DESymbolDataEllipse)

    void serializeRaw(OSerialStream& os) const override;
    void deserializeRaw(ISerialStream& is) override;
    void print(std::ostream& os) const override;
    // An ellipse has no parts: always fails.
    void createParts(const DrawEditManager& manager) override;

    // k is 0 or 1, the axis.
    bool getVisible(int k) const { return visible_[pairIndex(k)]; }
    void setVisible(int k, bool v) { visible_[pairIndex(k)] = v; }
    const std::string& getText(int k) const { return text_[pairIndex(k)]; }
    void setText(int k, const std::string& t) { text_[pairIndex(k)] = t; }
    const qnvec::DVec2& getPos() const { return pos_; }
    void setPos(const qnvec::DVec2& p) { pos_ = p; }
    const qnvec::DVec2& getAxis(int k) const { return axis_[pairIndex(k)]; }
    void setAxis(int k, const qnvec::DVec2& a) { axis_[pairIndex(k)] = a; }

private:
    std::array<bool, 2> visible_{false, false};
    std::array<std::string, 2> text_;
    qnvec::DVec2 pos_{0, 0};
    std::array<qnvec::DVec2, 2> axis_{qnvec::DVec2(0, 0), qnvec::DVec2(0, 0)};
};
