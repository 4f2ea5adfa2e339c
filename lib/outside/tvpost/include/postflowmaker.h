// PostFlowMaker, which traces flow lines through a velocity field of result data (stand-in).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tvpost.h"

class PostData;
namespace qnbase {
class Prop;
}
namespace qnutil {
class RunInfo;
}

// A maker on a field of triangles (2-D) or tetrahedra (3-D): P rows 0 to sdim - 1 the
// coordinates, T of sdim + 1 rows, D rows 0 to sdim - 1 the velocity. The constructors check
// the field (as PostIsoMaker does: "Invalid_post_data"; a T of another row count, fewer than
// two or more than three coordinate rows or fewer velocity rows throw
// "Unsupported_plot_operation") and copy what they need of it with an element search, so that
// later changes of the result data do not reach the maker. No call keeps the run information
// it is given. Every call is logged in the stand-in's recorder; those given run information
// wait in their latch through its cancel flag and poll it, a cancel ending them with
// "<CANCEL>".
//
// The options "flowstep" (a real > 0) and "flowsteps" (an int in [1, 10^6], 1000 when not
// given) are validated by checks that the library registers once.
class TVPOST_API PostFlowMaker {
public:
    explicit PostFlowMaker(std::shared_ptr<PostData> data);
    // Also keeps the points of seeds (their first sdim P rows) as the maker's seeds; building
    // the element search reports progress in a log of run.
    PostFlowMaker(std::shared_ptr<PostData> data, std::shared_ptr<PostData> seeds, qnutil::RunInfo& run);
    ~PostFlowMaker();

    // One line per seed (the maker's, or else out's points at the call), by classic RK4 of the
    // fixed step "flowstep" (default 10^-2 x the diagonal of the field's box / its largest
    // speed) for at most "flowsteps" steps; a step one of whose stages or whose end leaves the
    // mesh ends the line, a seed outside the mesh gives a line of itself alone. out is replaced
    // by the line points (sdim P rows), two T rows joining consecutive points of a line, D row
    // 0 the speed (NaN outside the mesh) and grouping the seed; prop receives "flowlines" (the
    // number of points of each line). Invalid options throw "Invalid_property_value".
    void makeFlow(qnbase::Prop& prop, std::shared_ptr<PostData> out, qnutil::RunInfo& run);

    // Registers the validators of "flowstep" and "flowsteps" (once per process; the
    // constructors call it).
    static void registerOptionChecks();

private:
    struct Field;
    // The checked, copied field of data with its element search (progress into run when given).
    static std::unique_ptr<Field> makeField(const PostData& data, qnutil::RunInfo* run);

    std::unique_ptr<Field> field_;
    bool hasSeeds_ = false;
    std::vector<double> seeds_; // sdim coordinates per seed
};
