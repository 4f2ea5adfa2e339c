// The tables of a Boolean's inputs: a table part's own, an assembly's parts joined in the
// assembly's numbering. Private to the kernel.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "exception.h"

class Geom;

namespace qntavrel {

template <class Table>
struct TableInputs {
    std::deque<Table> joined;  // one per assembly input; tables point into it
    std::vector<const Table*> tables;
};

// One table per input: a Part's own, or for an Assembly of Parts join(parts, maps) with maps[p][d]
// the assembly numbers of part p's entities of dimension d (Dims dimensions); refuse() throws
// for any other input, an assembly numbering without all its parts "Internal_geometry_error".
template <class Part, class Assembly, std::size_t Dims, class Table, class Join, class Refuse>
TableInputs<Table> inputTablesOf(const std::vector<std::shared_ptr<Geom>>& inputs, Join join, Refuse refuse) {
    TableInputs<Table> out;
    for (const std::shared_ptr<Geom>& g : inputs) {
        if (const auto* part = dynamic_cast<const Part*>(g.get())) {
            out.tables.push_back(&part->table());
            continue;
        }
        const auto* assembly = dynamic_cast<const Assembly*>(g.get());
        if (!assembly) refuse();
        std::vector<const Table*> parts;
        std::vector<std::array<std::vector<int>, Dims>> maps;
        const auto& part2ass = assembly->getPart2AssIx();
        for (std::size_t p = 0; p < assembly->getParts().size(); ++p) {
            const auto* own = dynamic_cast<const Part*>(assembly->getParts()[p].get());
            if (!own) refuse();
            parts.push_back(&own->table());
            std::array<std::vector<int>, Dims> m;
            for (std::size_t d = 0; d < Dims; ++d) {
                if (d >= part2ass.size() || p >= part2ass[d].size())
                    QN_THROW("Internal_geometry_error", "Assembly numbering incomplete");
                m[d].assign(part2ass[d][p].begin(), part2ass[d][p].end());
            }
            maps.push_back(std::move(m));
        }
        out.joined.push_back(join(parts, maps));
        out.tables.push_back(&out.joined.back());
    }
    return out;
}

}  // namespace qntavrel
