// BMType of the stand-in mesh library.
#include "bmtype.h"

#include "exception.h"

namespace {

struct TypeRow {
    const char* name;
    int edim, nodes, vertices, order;
    bool simplex, block, prism;
    const char* linear;
};

constexpr TypeRow kTypes[] = {
    {"vtx", 0, 1, 1, 1, true, false, false, "vtx"},       {"edg", 1, 2, 2, 1, true, false, false, "edg"},
    {"edg2", 1, 3, 2, 2, true, false, false, "edg"},      {"tri", 2, 3, 3, 1, true, false, false, "tri"},
    {"tri2", 2, 6, 3, 2, true, false, false, "tri"},      {"quad", 2, 4, 4, 1, false, true, false, "quad"},
    {"quad2", 2, 9, 4, 2, false, true, false, "quad"},    {"tet", 3, 4, 4, 1, true, false, false, "tet"},
    {"tet2", 3, 10, 4, 2, true, false, false, "tet"},     {"pyr", 3, 5, 5, 1, false, false, false, "pyr"},
    {"pyr2", 3, 14, 5, 2, false, false, false, "pyr"},    {"prism", 3, 6, 6, 1, false, false, true, "prism"},
    {"prism2", 3, 18, 6, 2, false, false, true, "prism"}, {"hex", 3, 8, 8, 1, false, true, false, "hex"},
    {"hex2", 3, 27, 8, 2, false, true, false, "hex"},
};
constexpr int kNumTypes = static_cast<int>(sizeof(kTypes) / sizeof(kTypes[0]));

}  // namespace

BMType BMType::known(int index) {
    if (index < 0 || index >= kNumTypes) QN_THROW("Invalid_element_type", std::to_string(index));
    const TypeRow& r = kTypes[index];
    BMType t;
    t.name_ = r.name;
    t.index_ = index;
    t.edim_ = r.edim;
    t.nodes_ = r.nodes;
    t.vertices_ = r.vertices;
    t.order_ = r.order;
    t.simplex_ = r.simplex;
    t.block_ = r.block;
    t.prism_ = r.prism;
    return t;
}

BMType BMType::make(const std::string& name) {
    for (int i = 0; i < kNumTypes; ++i)
        if (name == kTypes[i].name) return known(i);
    QN_THROW("Invalid_element_type", name);
}

int BMType::numKnown() {
    return kNumTypes;
}

BMType BMType::linear() const {
    return make(kTypes[index_].linear);
}
