// DESymbolDataTotalEdgeLength: record, print form and layout.
#include "desymboldatatotaledgelength.h"

#include <ostream>

#include "serializable.h"

// Stores the label and arrow points of a total length and turns them into two parts, an arrow in
// slot 0 and a text in slot 1. A first layout creates the parts; later ones update the same
// objects in place.
DESymbolDataTotalEdgeLength::DESymbolDataTotalEdgeLength(int id)
    : DESymbolData(DESymbolDataUtil::TotalEdgeLength, id) {}

void DESymbolDataTotalEdgeLength::serializeRaw(OSerialStream& os) const {
    DESymbolData::serializeRaw(os);
    os << labelDispl_ << labelPos_ << pos_.x << pos_.y << labelCrd_.x << labelCrd_.y << text_;
}

void DESymbolDataTotalEdgeLength::deserializeRaw(ISerialStream& is) {
    DESymbolData::deserializeRaw(is);
    is >> labelDispl_ >> labelPos_ >> pos_.x >> pos_.y >> labelCrd_.x >> labelCrd_.y >> text_;
}

void DESymbolDataTotalEdgeLength::print(std::ostream& os) const {
    DESymbolData::print(os);
    os << " aDispl:" << labelDispl_ << " lPos:" << labelPos_ << " pos:" << pos_ << " labelCrd:" << labelCrd_
       << " txt:" << text_;
}

void DESymbolDataTotalEdgeLength::createParts(const DrawEditManager&) {
    resizeParts(2);
    // The slot is taken by reference, so assigning the new part below stores it in the parts list.
    std::shared_ptr<DESymbolPart>& arrow = partEntry(0);
    if (arrow != nullptr)
        static_cast<DESymbolPartArrow&>(*arrow).updatePart(labelCrd_, pos_, true, 0.0f);
    else
        arrow = std::make_shared<DESymbolPartArrow>(0, labelCrd_, pos_, true, false, true, false, 0.0f, *this);
    // A stored text of "12.5" is shown as "L12.5"; text_ itself stays without the prefix.
    const std::string text = "L" + text_;
    std::shared_ptr<DESymbolPart>& label = partEntry(1);
    if (label != nullptr)
        static_cast<DESymbolPartTextLabel&>(*label).updatePart(text, labelCrd_);
    else
        label = std::make_shared<DESymbolPartTextLabel>(1, text, labelCrd_, qnvec::DVec2(0, 0), false, false, *this);
    // Runs last, when both slots hold a part.
    syncPickable();
}
