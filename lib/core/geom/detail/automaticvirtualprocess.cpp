// The remove-details process: options and detail sizes, the queue, selection and entity sets
// renumbered after each operation, records, and its render record with the measure caches.
#include "automaticvirtualprocess.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "dom3adj.h"
#include "domadj.h"
#include "exception.h"
#include "geom.h"
#include "geom3.h"
#include "geomassoc.h"
#include "prop.h"
#include "removedetailsoperation.h"
#include "renderdrawgeom.h"
#include "renderdrawgeom3dalgo.h"
#include "stringutil.h"
#include "tavrelassert.h"

namespace qngeom {

namespace {

[[noreturn]] void invalidOption(const char* name, const std::string& value) {
    qnbase::StringParams params{{"Property_name", name}, {"Property_value", value}};
    QN_THROW("Invalid_property_value", params);
}

// Refuses NaN and infinities in either mode, and negative values on request. Zero passes;
// readSizes takes it as a request for the default.
double readSizeOption(qnbase::Prop& options, const char* name, bool nonNegative) {
    options.check(name, true);
    double v = options.getDouble(name);
    if (!std::isfinite(v) || (nonNegative && v < 0.0)) invalidOption(name, qnutil::toString(v));
    return v;
}

} // namespace

// --- RenderingMesh ---

RenderingMesh::RenderingMesh(const std::shared_ptr<qndatacarrier::RenderDrawGeom3D>& rd, RenderLevel level)
    : renderDrawGeom_(rd), level_(level) {
    auto n = static_cast<std::size_t>(rd->getNumberOfSheets());
    // -1.0 marks a measure that has not been computed yet; the validity bit of a face has a
    // meaning only once its measure is filled in.
    facMeasure_.assign(n, -1.0);
    facMeasureValid_.resize(n);
    facBndMeasure_.assign(n, -1.0);
    // A one-element list reused by the single-entity queries, so that they need not build a vector
    // per call. Each of them overwrites it.
    entList_.assign(1, 0);
}

void RenderingMesh::checkFace(int face) const {
    TAVREL_ASSERT(face >= 0 && static_cast<std::size_t>(face) < facMeasure_.size());
}

// Computes the area of a face on the first request and serves later ones from the cache. The
// validity reported with it is cached as well, so an invalid result is returned again as invalid
// without another computation.
double RenderingMesh::getFacMeasure(int face, bool& valid) {
    checkFace(face);
    auto i = static_cast<std::size_t>(face);
    if (facMeasure_[i] != -1.0) {
        valid = facMeasureValid_(i);
        return facMeasure_[i];
    }
    entList_[0] = face;
    double area = RenderDrawGeom3DAlgo::getMeasure(*renderDrawGeom_, 2, entList_, valid);
    facMeasure_[i] = area;
    if (valid)
        facMeasureValid_.set(i);
    else
        facMeasureValid_.clear(i);
    return area;
}

double RenderingMesh::getFacBndMeasure(int face) {
    checkFace(face);
    auto i = static_cast<std::size_t>(face);
    if (facBndMeasure_[i] != -1.0) return facBndMeasure_[i];
    entList_[0] = face;
    facBndMeasure_[i] = RenderDrawGeom3DAlgo::getBndMeasure(*renderDrawGeom_, 2, entList_);
    return facBndMeasure_[i];
}

// Measures the faces together in one call instead of adding up the cached values of single faces,
// and stores nothing.
double RenderingMesh::getFacSetBndMeasure(const std::vector<int>& faces) const {
    for (int f : faces) checkFace(f);
    return RenderDrawGeom3DAlgo::getBndMeasure(*renderDrawGeom_, 2, faces);
}

// Unlike the face measures this is computed anew on each call.
double RenderingMesh::getDomMeasure(int domain, bool& valid) {
    TAVREL_ASSERT(domain >= 0 && domain < renderDrawGeom_->getNumberOfSolids());
    entList_[0] = domain;
    return RenderDrawGeom3DAlgo::getMeasure(*renderDrawGeom_, 3, entList_, valid);
}

// The shorter side of the rectangle with area a and perimeter p, from the quadratic equation for
// its sides. For a = 6 and p = 10, q is 2.5 and d is 25 - 24 = 1, which gives 2.5 - 0.5 = 2.
double rectangleWidth(double a, double p) {
    double q = p * 0.25;
    double d = q * p - 4.0 * a;
    // No rectangle encloses more area than the square of the same perimeter. Beyond that, or
    // through rounding at the square, d is negative and the side of the square is returned: a = 5,
    // p = 8 give 2.
    if (d < 0.0) d = 0.0;
    return q - std::sqrt(d) * 0.5;
}

// --- Creation ---

AutomaticVirtualProcess::AutomaticVirtualProcess() = default;

// A memberwise copy: the two processes hold separate queue lists and positions in them, but the
// shared pointers in the lists refer to the same operation objects.
AutomaticVirtualProcess::AutomaticVirtualProcess(const AutomaticVirtualProcess& other) = default;

AutomaticVirtualProcess::~AutomaticVirtualProcess() = default;

AutomaticVirtualProcess::AutomaticVirtualProcess(const Geom& geom, const std::shared_ptr<GeomMesh>& meshForRender,
                                                 qnbase::Prop& options)
    : meshForRender_(meshForRender) {
    double bounds[6] = {0, 0, 0, 0, 0, 0};
    geom.getBounds(bounds, true);
    double size = std::max({bounds[1] - bounds[0], bounds[3] - bounds[2], bounds[5] - bounds[4]});
    // A geometry without extent would otherwise lead to a division by zero in readSizes and to a
    // size limit nothing can satisfy.
    if (size == 0.0) size = 1.0;

    readSelection(geom, options);

    // The names and the flag pointers below are matched by position, so a new switch has to be
    // inserted at the same place in both arrays. An option value other than 1 leaves its switch
    // off.
    static const char* const switches[6] = {"shortedges",   "smallfaces",        "sliverfaces",
                                            "contvertices", "narrowfaceregions", "thindomains"};
    bool* flags[6] = {&shortEdges_, &smallFaces_, &sliverFaces_, &contVertices_, &narrowFaceRegions_, &thinDomains_};
    for (int k = 0; k < 6; ++k) {
        options.check(switches[k], true);
        *flags[k] = options.getInt(switches[k]) == 1;
    }

    readSizes(size, options);
    iteration_ = 0;
    opIndex_ = 0;
    anyDetailFound_ = false;
    findIsolatedEntities(geom);
    // Comes last, when the selection, the switches, the sizes and the isolated entities are in
    // place.
    initProcessOperations();
}

// Without seldim the selection members stay untouched. Otherwise the labels are checked and the
// flags built in a local table, which is stored at the end, so a refused label changes nothing.
void AutomaticVirtualProcess::readSelection(const Geom& geom, qnbase::Prop& options) {
    options.check("seldim", false);
    if (!options.got("seldim")) return;
    int dim = options.getInt("seldim");
    if (dim < 0 || dim > 3) invalidOption("seldim", qnutil::toString(dim));
    options.check("selection", false);
    qnbase::VecInt labels = options.getVectorInt("selection");
    int count = geom.getNumEnt(dim);
    for (int l : labels)
        if (l < 1 || l > count) invalidOption("selection", qnutil::toString(l));

    const Dom3Adj& adj = dom3adj_cast(*geom3_cast(geom).getDomAdj());
    std::vector<std::vector<FlagPair>> flags(4);
    // In a flag pair, second is the current state; first is working space in which updateEntities
    // keeps the old state while renumbering.
    for (int d = 0; d < 4; ++d) flags[d].assign(static_cast<std::size_t>(geom.getNumEnt(d)), FlagPair(false, false));
    for (int l : labels) flags[dim][static_cast<std::size_t>(l - 1)].second = true;
    // Carries the selection down to the boundary: a selected face also marks its edges and
    // vertices. Dimensions above the selected one stay unmarked, in agreement with selected().
    for (int d = dim - 1; d >= 0; --d) {
        const AdjList& rows = adj.getAdjForDimPair(dim, d, MergeVoids);
        for (int l : labels) {
            // The adjacency rows of domains are addressed by the label itself, those of lower
            // dimensions by label - 1. Domain 2 therefore reads row 2, although its own flag is
            // entry 1.
            auto row = static_cast<std::size_t>(dim == 3 ? l : l - 1);
            TAVREL_ASSERT(row < rows.size());
            for (const AdjItem& item : rows[row]) {
                TAVREL_ASSERT(item.first >= 0 && static_cast<std::size_t>(item.first) < flags[d].size());
                flags[d][static_cast<std::size_t>(item.first)].second = true;
            }
        }
    }
    selDim_ = dim;
    selFlags_ = std::move(flags);
}

// An absolute size takes precedence over the relative one, and the two are kept consistent. For
// size 10 and both options 0, the limits are 0.001 and 0.01; an absolute size of 0.5 gives a
// relative size of 0.05.
void AutomaticVirtualProcess::readSizes(double size, qnbase::Prop& options) {
    double r = readSizeOption(options, "maxrelsize", true);
    double a = readSizeOption(options, "maxabssize", true);
    double angle = readSizeOption(options, "contangletol", false);
    if (r == 0.0) r = 0.001;
    maxRelSize_ = r;
    maxAbsSize_ = a == 0.0 ? size * maxRelSize_ : a;
    // Tested on the resulting absolute size, so a relative size of 1 or more is refused as well
    // when it is the one in effect.
    if (maxAbsSize_ >= size) QN_THROW("The_specified_maximum_detail_size_is_too_large");
    if (a != 0.0) maxRelSize_ = a / size;
    contAngleTol_ = angle;
}

// Collects the entities that bound nothing of higher dimension or are attached in a special way.
// The indices are zero-based, and updateEntities carries the sets along through later
// renumberings.
void AutomaticVirtualProcess::findIsolatedEntities(const Geom& geom) {
    const Dom3Adj& adj = dom3adj_cast(*geom3_cast(geom).getDomAdj());
    const AdjList& vtxEdg = adj.getAdjForDimPair(0, 1, MergeVoids);
    for (std::size_t v = 0; v < vtxEdg.size(); ++v)
        if (vtxEdg[v].size() == 0) isolVtx_.insert(static_cast<int>(v));

    const AdjList& edgFac = adj.getAdjForDimPair(1, 2, MergeVoids);
    std::map<int, IsolEdgType> kinds;
    adj.determineIsolEdgType(kinds);
    for (const auto& [edge, kind] : kinds) {
        if (kind == IsolEdgDangling) {
            isolEdg_.insert(edge);
        } else if (kind == IsolEdgConnected) {
            TAVREL_ASSERT(edge >= 0 && static_cast<std::size_t>(edge) < edgFac.size());
            const AdjSet& faces = edgFac[static_cast<std::size_t>(edge)];
            TAVREL_ASSERT(faces.size() > 0);
            // A connected edge is taken only when a single face touches it and that face is
            // linear.
            if (faces.size() == 1 && geom.isEntityLinear(2, faces.begin()->first)) isolEdg_.insert(edge);
        }
    }
    // Edges without a face are added independently of the kinds above; the set absorbs those
    // already entered.
    for (std::size_t e = 0; e < edgFac.size(); ++e)
        if (edgFac[e].size() == 0) isolEdg_.insert(static_cast<int>(e));

    const AdjList& facDom = adj.getAdjForDimPair(2, 3, MergeVoids);
    for (std::size_t f = 0; f < facDom.size(); ++f)
        if (facDom[f].size() == 1) isolFac_.insert(static_cast<int>(f));
}

std::shared_ptr<AutomaticVirtualProcess> AutomaticVirtualProcess::createProcess(
    const Geom& geom, const std::shared_ptr<GeomMesh>& meshForRender, qnbase::Prop& options) {
    return std::shared_ptr<AutomaticVirtualProcess>(new AutomaticVirtualProcess(geom, meshForRender, options));
}

std::shared_ptr<AutomaticVirtualProcess> AutomaticVirtualProcess::createProcess() {
    return std::shared_ptr<AutomaticVirtualProcess>(new AutomaticVirtualProcess());
}

// Falls back to an empty process, whose queue has no operations, so finished() is true for it and
// callers need no null test.
std::shared_ptr<AutomaticVirtualProcess> AutomaticVirtualProcess::getProcess(const qnbase::Prop& prop) {
    if (prop.got("virtopprocess")) return prop.get<std::shared_ptr<AutomaticVirtualProcess>>("virtopprocess");
    return createProcess();
}

// --- The queue ---

bool AutomaticVirtualProcess::finished() const { return operations_.empty() || iteration_ >= nIterations; }

// Returns a reference into the queue and does not advance. Throws once the process is finished, so
// callers test finished() first, as getNextRenderLevel does.
const std::shared_ptr<RemoveDetailsOperation>& AutomaticVirtualProcess::peekNextOperation() const {
    if (finished()) QN_THROW("Internal_error_remove_details", "the remove-details process is finished");
    const auto& list = operations_[static_cast<std::size_t>(iteration_)];
    TAVREL_ASSERT(opIndex_ >= 0 && static_cast<std::size_t>(opIndex_) < list.size());
    return list[static_cast<std::size_t>(opIndex_)];
}

// Holds its own pointer to the operation before moving on. With three operations in an iteration
// the index runs 0, 1, 2 and then returns to 0 with the next iteration.
std::shared_ptr<RemoveDetailsOperation> AutomaticVirtualProcess::getNextOperation() {
    std::shared_ptr<RemoveDetailsOperation> op = peekNextOperation();
    const auto& list = operations_[static_cast<std::size_t>(iteration_)];
    if (static_cast<std::size_t>(opIndex_) + 1 < list.size()) {
        ++opIndex_;
    } else {
        opIndex_ = 0;
        ++iteration_;
    }
    return op;
}

int AutomaticVirtualProcess::getNextRenderLevel() const {
    if (finished()) return RenderingMesh::RenderNone;
    return peekNextOperation()->getRenderLevel();
}

// Gives the scale of the operation handed out last. getNextOperation has already advanced by then,
// so index 0 means that operation ended the previous iteration. Before the first operation is
// fetched there is no such scale and the assertion fails.
double AutomaticVirtualProcess::getDetailScale() const {
    int it = opIndex_ == 0 ? iteration_ - 1 : iteration_;
    TAVREL_ASSERT(!operations_.empty() && it >= 0 && it < nIterations);
    return detailScales[static_cast<std::size_t>(it)];
}

// Adds to the faces noted earlier; updateEntities keeps their numbers current.
void AutomaticVirtualProcess::setSliverFacThinDom(const std::vector<int>& faces) {
    sliverFacThinDom_.insert(faces.begin(), faces.end());
}

void AutomaticVirtualProcess::setIgnoFacThinDom(const std::vector<int>& faces) {
    ignoFacThinDom_.insert(faces.begin(), faces.end());
}

// A selDim_ of -1 means that no selection was given and everything counts as selected. With a
// selection, entities of a higher dimension do not count. ent is zero-based.
bool AutomaticVirtualProcess::selected(int dim, int ent) const {
    if (selDim_ == -1) return true;
    if (dim > selDim_) return false;
    TAVREL_ASSERT(dim >= 0 && ent >= 0 && static_cast<std::size_t>(ent) < selFlags_[static_cast<std::size_t>(dim)].size());
    return selFlags_[static_cast<std::size_t>(dim)][static_cast<std::size_t>(ent)].second;
}

namespace {

// The outputs of the members of entities under the pairs, as the set form of assocUpdateEntities
// describes; membership is read from a flag per index and the set built from a sorted range.
std::set<int> renumberedSet(const AutomaticVirtualProcess::PairList& pairs, bool oneBased, const std::set<int>& entities) {
    if (entities.empty()) return {};
    // The table reaches up to the largest member; an input index beyond it cannot be a member and
    // is skipped below.
    std::vector<char> member(static_cast<std::size_t>(std::max(*entities.rbegin(), 0)) + 1, 0);
    for (int e : entities)
        if (e >= 0) member[static_cast<std::size_t>(e)] = 1;
    std::vector<int> outs;
    for (auto [in, o] : pairs) {
        if (oneBased) {
            // In a one-based list 0 is the exterior, which is no member and has no zero-based
            // index.
            if (in == 0) continue;
            --in;
        }
        if (in < 0 || static_cast<std::size_t>(in) >= member.size() || !member[static_cast<std::size_t>(in)]) continue;
        if (oneBased && o == 0) continue;
        if (o < 0) {
            TAVREL_ASSERT(!oneBased);
            // A negative output is the bitwise complement of the index: -4 stands for 3. One-based
            // lists must not contain such values.
            o = ~o;
        } else if (oneBased) {
            --o;
        }
        outs.push_back(o);
    }
    std::sort(outs.begin(), outs.end());
    // Several inputs may have become the same output, which is kept once. A member that no pair
    // names drops out, and an input with several pairs contributes each output.
    outs.erase(std::unique(outs.begin(), outs.end()), outs.end());
    return std::set<int>(outs.begin(), outs.end());
}

} // namespace

// --- Renumbering ---

void AutomaticVirtualProcess::updateEntities(const GeomAssoc& assoc) {
    TAVREL_ASSERT(assoc.getSdim() >= 3 && assoc.getInputSdim() >= 3);
    std::vector<PairList> pairs(4);
    std::vector<bool> formed(4, false);
    auto pairsOf = [&](int d) -> const PairList& {
        // The pair list of a dimension is fetched on first use and then shared, as the face list
        // serves the flags and up to three sets.
        if (!formed[d]) {
            assoc.getAssocMapRef(d).getVectorPair(pairs[d]);
            formed[d] = true;
        }
        return pairs[d];
    };

    // The flags and sets are renumbered in copies, so that a failed index check leaves the process
    // as it was.
    std::vector<std::vector<FlagPair>> flags;
    if (selDim_ != -1) {
        std::vector<int> nOut;
        assoc.getNumOutputEnt(nOut);
        TAVREL_ASSERT(nOut.size() >= 4 && selFlags_.size() == 4);
        flags = selFlags_;
        for (int d = 0; d < 4; ++d) {
            auto& v = flags[static_cast<std::size_t>(d)];
            TAVREL_ASSERT(nOut[d] >= 0);
            // Keeps the old state in first and presets the new one to selected, so an output that
            // no pair names counts as selected.
            for (FlagPair& f : v) f = FlagPair(f.second, true);
            // The table grows but does not shrink, because old input indices are still read from
            // it when there are fewer outputs than inputs.
            if (v.size() < static_cast<std::size_t>(nOut[d])) v.resize(static_cast<std::size_t>(nOut[d]), FlagPair(true, true));
            const PairList& list = pairsOf(d);
            bool oneBased = d == 3;
            assocUpdateEntities(list, oneBased, v);
        }
    }
    std::set<int>* sets[5] = {&isolVtx_, &isolEdg_, &isolFac_, &sliverFacThinDom_, &ignoFacThinDom_};
    const int dims[5] = {0, 1, 2, 2, 2};
    std::set<int> renumbered[5];
    for (int k = 0; k < 5; ++k)
        if (!sets[k]->empty()) renumbered[k] = renumberedSet(pairsOf(dims[k]), false, *sets[k]);
    // From here on there are only moves; the checks that can fail lie behind.
    if (selDim_ != -1) selFlags_ = std::move(flags);
    for (int k = 0; k < 5; ++k) *sets[k] = std::move(renumbered[k]);
}

void AutomaticVirtualProcess::assocUpdateEntities(const PairList& pairs, bool oneBased, std::set<int>& entities) {
    entities = renumberedSet(pairs, oneBased, entities);
}

void AutomaticVirtualProcess::assocUpdateEntities(const PairList& pairs, bool oneBased, std::vector<FlagPair>& flags) {
    for (auto [in, o] : pairs) {
        if (oneBased) {
            if (in == 0) continue;
            --in;
            // A domain sent to the exterior has no flag to receive.
            if (o == 0) continue;
        }
        if (o < 0) {
            TAVREL_ASSERT(!oneBased);
            o = ~o;
        } else if (oneBased) {
            --o;
        }
        TAVREL_ASSERT(in >= 0 && static_cast<std::size_t>(in) < flags.size());
        TAVREL_ASSERT(o >= 0 && static_cast<std::size_t>(o) < flags.size());
        // Reads the old state from first and writes second, so the order of pairs whose indices
        // overlap does no harm: with 0 to 1 and 1 to 2, entry 2 still receives the old state of 1.
        // If several inputs share an output, the last pair decides.
        flags[static_cast<std::size_t>(o)].second = flags[static_cast<std::size_t>(in)].first;
    }
}

// --- Records ---

void AutomaticVirtualProcess::finishProcessing(const std::shared_ptr<AutomaticVirtualProcess>&, qnbase::Prop& out) {
    out.setInt("VirtOpContinue", 0);
}

// Writes one step of the process as properties. Names and values go into two lists matched by
// index, and so do the selection names and their entity lists.
void AutomaticVirtualProcess::setOutput(const std::shared_ptr<AutomaticVirtualProcess>& process, qnbase::Prop& out,
                                        const std::string& name, const Selections& selections,
                                        const PropertyList& properties, bool hasError) {
    out.set("VirtOpProcess", process);
    out.setInt("VirtOpContinue", 1);
    out.setString("VirtOpName", name);
    out.setInt("hasError", hasError ? 1 : 0);
    qnbase::VecStr names, values, selNames;
    for (const auto& [n, v] : properties) {
        names.push_back(n);
        values.push_back(v);
    }
    qnbase::Vec2Int entities;
    for (const auto& [n, list] : selections) {
        selNames.push_back(n);
        qnbase::VecInt oneBased(list.begin(), list.end());
        // Entities are zero-based inside the process and one-based in the record: {0, 4} is stored
        // as {1, 5}.
        for (int& e : oneBased) ++e;
        entities.push_back(std::move(oneBased));
    }
    out.setVectorString("VirtOpProperties", names);
    out.setVectorString("VirtOpValues", values);
    out.setVectorString("VirtOpSelections", selNames);
    out.setVector2Int("VirtOpSelectionEntities", entities);
}

void AutomaticVirtualProcess::set(PropertyList& props, const char* name, const double& value) {
    std::ostringstream os;
    // The classic locale keeps the decimal point whatever the global locale is. The stream's
    // default precision gives six significant digits: 0.123456789 becomes 0.123457.
    os.imbue(std::locale::classic());
    os << value;
    props.emplace_back(name, os.str());
}

void AutomaticVirtualProcess::set(PropertyList& props, const char* name, const std::string& value) {
    props.emplace_back(name, value);
}

// Needed beside the std::string overload: without it a string literal would convert to bool in
// preference to std::string and be stored as "on".
void AutomaticVirtualProcess::set(PropertyList& props, const char* name, const char* value) {
    props.emplace_back(name, std::string(value));
}

void AutomaticVirtualProcess::set(PropertyList& props, const char* name, bool value) {
    props.emplace_back(name, value ? "on" : "off");
}

// Counts of zero get no row, so the table is empty when nothing was removed.
std::shared_ptr<AutomaticVirtualProcess::Table> AutomaticVirtualProcess::getRemovedDetailsInfo() const {
    auto table = std::make_shared<Table>();
    const std::pair<int, const char*> rows[7] = {
        {nIgnoredVertices_, "Ignored_vertices"},     {nIgnoredEdges_, "Ignored_edges"},
        {nIgnoredFaces_, "Ignored_faces"},           {nCollapsedEdges_, "Collapsed_edges"},
        {nCollapsedFaces_, "Collapsed_faces"},       {nCollapsedFaceRegions_, "Collapsed_face_regions"},
        {nCollapsedDomains_, "Collapsed_domains"}};
    for (const auto& [count, label] : rows)
        if (count > 0) table->push_back({label, qnutil::toString(count)});
    return table;
}

// --- Render data ---

void AutomaticVirtualProcess::setRenderDrawGeom(std::shared_ptr<qndatacarrier::RenderDrawGeom3D>& rd, int level) {
    if (level != RenderingMesh::RenderNone && level != RenderingMesh::RenderCoarse && level != RenderingMesh::RenderFine)
        QN_THROW("Internal_error_remove_details", "render level " + qnutil::toString(level) + " is not -1, 0 or 13");
    TAVREL_ASSERT(rd != nullptr);
    // A new render record starts with empty measure caches; values cached for the previous
    // geometry go with the old record.
    rendering_.reset(new RenderingMesh(rd, static_cast<RenderingMesh::RenderLevel>(level)));
}

} // namespace qngeom
