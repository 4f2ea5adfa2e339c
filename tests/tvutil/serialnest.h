// A serializable record that holds an optional child read polymorphically, for tests and fuzz
// targets of nested reading.
#pragma once

#include <memory>
#include <string>

#include "prop.h"
#include "serializable.h"

namespace serialtest {

// Writes whether it has a child, then the child with its class identifier "Nest" or another.
// A chain of any depth is destroyed without recursion, as long as no one else shares a link.
class Nest : public qnbase::Serializable {
public:
    ~Nest() override {
        std::shared_ptr<Serializable> next = std::move(child_);
        while (next) {
            auto* nest = dynamic_cast<Nest*>(next.get());
            if (!nest || next.use_count() != 1)
                break;
            std::shared_ptr<Serializable> after = std::move(nest->child_);
            next = std::move(after);
        }
    }
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override {
        os << static_cast<bool>(child_);
        if (child_)
            child_->serialize(os, prop);
    }
    void deserializeRaw(ISerialStream& is) override {
        bool has;
        is >> has;
        if (has)
            is >> child_;
    }
    std::string getClassID() const override { return "Nest"; }

    std::shared_ptr<Serializable> child_;
};

} // namespace serialtest
