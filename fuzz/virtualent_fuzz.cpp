// Feeds arbitrary bytes to the virtual entity text reader and checks that every text it reads
// writes back to a text that reads to the same entity.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exception.h"
#include "virtualentity.h"

namespace {

// Whether an ignored entity without a wrapped entity lies below a merged vertex or a collapsed
// entity, whose positional filler skip cannot read its text back.
bool unreadable(const qngeom::VirtualEnt& e, bool below) {
    using namespace qngeom;
    if (const auto* i = dynamic_cast<const IgnoEnt*>(&e)) return i->wrappedEnt ? unreadable(*i->wrappedEnt, below) : below;
    if (const auto* c = dynamic_cast<const CollapsedEnt*>(&e)) return c->wrappedEnt && unreadable(*c->wrappedEnt, true);
    if (const auto* v = dynamic_cast<const MergedVtx*>(&e)) {
        for (const auto& m : v->members)
            if (unreadable(*m, true)) return true;
        return false;
    }
    if (const auto* m = dynamic_cast<const MergedEdg*>(&e)) {
        for (const auto& x : m->members)
            if (unreadable(*x, below)) return true;
        return false;
    }
    if (const auto* c = dynamic_cast<const CompositeEnt*>(&e)) {
        for (const auto& x : c->members)
            if (unreadable(*x, below)) return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qngeom::VirtualEntPtr e;
    try {
        std::size_t pos = 0;
        e = qngeom::readVirtualEnt(text, pos);
        if (pos > text.size()) __builtin_trap();
    } catch (const qnbase::Exception&) {
        return 0;
    }
    if (unreadable(*e, false)) return 0;
    std::string written;
    e->writeText(written);
    std::size_t pos = 0;
    qngeom::VirtualEntPtr back;
    try {
        back = qngeom::readVirtualEnt(written, pos);
    } catch (const qnbase::Exception&) {
        __builtin_trap();
    }
    std::string again;
    back->writeText(again);
    if (again != written) __builtin_trap();
    return 0;
}
