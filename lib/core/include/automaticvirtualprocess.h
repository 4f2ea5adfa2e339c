// qngeom::AutomaticVirtualProcess, the automatic remove-details process that lives between the
// calls of the driver, its render record qngeom::RenderingMesh and qngeom::rectangleWidth.
#pragma once

#include <array>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tvboolvector.h"
#include "tvgeom_export.h"

class Geom;
class GeomMesh;
class AutomaticVirtualProcessTest;

namespace qnbase {
class Prop;
} // namespace qnbase

namespace qndatacarrier {
class RenderDrawGeom3D;
} // namespace qndatacarrier

namespace qngeom {

class AutomaticVirtualProcess;
class GeomAssoc;
class RemoveDetailsOperation;

// The render data handed over for one render level, with per-face measure caches. Made only by
// AutomaticVirtualProcess::setRenderDrawGeom; the render data is shared with the caller and
// never modified, so a change the caller makes to it after a face was measured is not seen by
// the caches. A face index is the face's sheet in the render data, a domain index its solid.
// Used by one thread at a time. An index outside the sheets (faces) or solids (domains) throws
// "Tavrel_assertion_failure" (file automaticvirtualprocess) before any cache is read.
class TVGEOM_API RenderingMesh {
public:
    // The render levels the operations ask for; -1 means no render data.
    enum RenderLevel : int { RenderNone = -1, RenderCoarse = 0, RenderFine = 13 };

    // The area of the face, measured once per record; valid is false when the sheet's render
    // data was not complete (the area is then the measure's 0).
    double getFacMeasure(int face, bool& valid);
    // The boundary length of the face, measured once per record.
    double getFacBndMeasure(int face);
    // The boundary length of the union of the faces, measured at every call.
    double getFacSetBndMeasure(const std::vector<int>& faces) const;
    // The volume of the domain, measured at every call; valid as for getFacMeasure.
    double getDomMeasure(int domain, bool& valid);

    const std::shared_ptr<qndatacarrier::RenderDrawGeom3D>& getRenderDrawGeom() const { return renderDrawGeom_; }
    RenderLevel getLevel() const { return level_; }

private:
    friend class AutomaticVirtualProcess;
    RenderingMesh(const std::shared_ptr<qndatacarrier::RenderDrawGeom3D>& rd, RenderLevel level);
    void checkFace(int face) const;

    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> renderDrawGeom_;
    RenderLevel level_;
    std::vector<double> facMeasure_;
    qnvec::TvBoolVector facMeasureValid_;
    std::vector<double> facBndMeasure_;
    std::vector<int> entList_;
};

// The shorter side of the rectangle of area a and perimeter p; p / 4 (the square's side) when
// the area is too large for the perimeter.
TVGEOM_API double rectangleWidth(double a, double p);

// The automatic remove-details process of a virtual 3-D geometry: its options and detail sizes,
// three iterations over operation lists, the entity sets and the selection it carries through
// every virtual operation, the counters of removed details and the render data of the current
// step. Held by std::shared_ptr (createProcess), travelling in a property list under
// "virtopprocess". The copy constructor shares the operation objects, the mesh for render and
// the render record with the source and copies everything else. Used by one thread at a time.
//
// Keys thrown (file automaticvirtualprocess): "The_specified_maximum_detail_size_is_too_large",
// "Invalid_property_value" ("Property_name") for sizes that are negative or not finite, a
// "seldim" outside 0 to 3 or a "selection" label outside 1 to the entity count,
// "Internal_error_remove_details" for queue reads of a finished process and unknown render
// levels, "Tavrel_assertion_failure" for broken invariants; option failures of qnbase::Prop pass.
class TVGEOM_API AutomaticVirtualProcess {
public:
    // (previous flag, selected) of one entity.
    using FlagPair = std::pair<bool, bool>;
    using PairList = std::vector<std::pair<int, int>>;
    // (option name, value text) pairs of an operation record.
    using PropertyList = std::vector<std::pair<std::string, std::string>>;
    // (selection name, 0-based entity list) pairs, the same type as qngeom::SelectionList.
    using Selections = std::vector<std::pair<std::string, std::vector<int>>>;
    using Table = std::vector<std::vector<std::string>>;

    static constexpr int nIterations = 3;
    static constexpr std::array<double, 3> detailScales{0.1, 0.3, 1.0};
    // pi / 3.
    static constexpr double contAngleTolShortEdgValue = 1.0471975511965976;

    // A process over geom (whose 3-D view and domain adjacency are read) for the options of
    // options (checked in place, defaults stored); meshForRender is kept for the operations.
    static std::shared_ptr<AutomaticVirtualProcess> createProcess(const Geom& geom,
                                                                  const std::shared_ptr<GeomMesh>& meshForRender,
                                                                  qnbase::Prop& options);
    // An empty process: no operation lists, finished from the start.
    static std::shared_ptr<AutomaticVirtualProcess> createProcess();
    AutomaticVirtualProcess(const AutomaticVirtualProcess& other);
    AutomaticVirtualProcess& operator=(const AutomaticVirtualProcess&) = delete;
    virtual ~AutomaticVirtualProcess();

    // The process of a readable "virtopprocess" (another type of value throws
    // "Internal_error_property_processing" naming the property and the type), else a new empty
    // process. The caller has checked "virtopprocess" before.
    static std::shared_ptr<AutomaticVirtualProcess> getProcess(const qnbase::Prop& prop);

    // --- The queue ---
    // The current operation; the queue moves on. "Internal_error_remove_details" when finished.
    std::shared_ptr<RemoveDetailsOperation> getNextOperation();
    // The current operation, the queue unmoved; "Internal_error_remove_details" when finished.
    const std::shared_ptr<RemoveDetailsOperation>& peekNextOperation() const;
    // -1 when finished, else the render level of the current operation.
    int getNextRenderLevel() const;
    // True after the last operation of the last list, and always for an empty process.
    bool finished() const;
    // The detail scale of the iteration of the operation fetched last; "Tavrel_assertion_failure"
    // before the first getNextOperation.
    double getDetailScale() const;
    // The operation lists, one per iteration.
    const std::vector<std::vector<std::shared_ptr<RemoveDetailsOperation>>>& getOperations() const {
        return operations_;
    }

    // --- Options and state ---
    bool removeShortEdges() const { return shortEdges_; }
    bool removeSmallFaces() const { return smallFaces_; }
    bool removeSliverFaces() const { return sliverFaces_; }
    bool ignoreContVertices() const { return contVertices_; }
    bool collapseFaceRegions() const { return narrowFaceRegions_; }
    bool removeThinDomains() const { return thinDomains_; }
    double getMaxRelSize() const { return maxRelSize_; }
    double getMaxAbsSize() const { return maxAbsSize_; }
    double getContAngleTol() const { return contAngleTol_; }
    double getContAngleTolShortEdg() const { return contAngleTolShortEdg_; }
    const std::shared_ptr<GeomMesh>& getMeshForRender() const { return meshForRender_; }
    void detailFound() { anyDetailFound_ = true; }
    bool isAnyDetailFound() const { return anyDetailFound_; }
    const std::set<int>& getIsolVtx() const { return isolVtx_; }
    const std::set<int>& getIsolEdg() const { return isolEdg_; }
    const std::set<int>& getIsolFac() const { return isolFac_; }
    const std::set<int>& getSliverFacThinDom() const { return sliverFacThinDom_; }
    const std::set<int>& getIgnoFacThinDom() const { return ignoFacThinDom_; }
    // Add the indices to their set.
    void setSliverFacThinDom(const std::vector<int>& faces);
    void setIgnoFacThinDom(const std::vector<int>& faces);
    void clearSliverFacThinDom() { sliverFacThinDom_.clear(); }
    void clearIgnoFacThinDom() { ignoFacThinDom_.clear(); }

    // True without a selection; false above the selection's dimension; else the entity's flag.
    bool selected(int dim, int ent) const;

    // --- Renumbering after a virtual operation ---
    // Carries the selection and the five entity sets over the association from the geometry
    // before an operation to the one after it. An index of the association outside the vectors
    // read or written throws "Tavrel_assertion_failure", the process unchanged.
    void updateEntities(const GeomAssoc& assoc);
    // The set becomes the outputs of its members under the (input, output) pairs; an output ~o
    // is o. oneBased: input 0 is skipped, indices are 1-based, and a negative output throws
    // "Tavrel_assertion_failure".
    static void assocUpdateEntities(const PairList& pairs, bool oneBased, std::set<int>& entities);
    // Entry out of flags gets second = first of entry in, for every pair, as above.
    static void assocUpdateEntities(const PairList& pairs, bool oneBased, std::vector<FlagPair>& flags);

    // --- Output records ---
    // "VirtOpContinue" = 0.
    static void finishProcessing(const std::shared_ptr<AutomaticVirtualProcess>& process, qnbase::Prop& out);
    // A virtual-operation record with the process under "VirtOpProcess"; entity lists are written
    // 1-based.
    static void setOutput(const std::shared_ptr<AutomaticVirtualProcess>& process, qnbase::Prop& out,
                          const std::string& name, const Selections& selections, const PropertyList& properties,
                          bool hasError);
    // Append (name, value text): a double as a default-formatted stream in the "C" locale writes
    // it, a bool as "on" or "off", a string unchanged.
    static void set(PropertyList& props, const char* name, const double& value);
    static void set(PropertyList& props, const char* name, const std::string& value);
    static void set(PropertyList& props, const char* name, const char* value);
    static void set(PropertyList& props, const char* name, bool value);
    // Rows [label, count] of the counters above 0, in the fixed order of the labels.
    std::shared_ptr<Table> getRemovedDetailsInfo() const;

    // --- Render data ---
    // A new record for rd at level (-1, 0 or 13; another level throws
    // "Internal_error_remove_details", the current record kept) replaces the current one.
    void setRenderDrawGeom(std::shared_ptr<qndatacarrier::RenderDrawGeom3D>& rd, int level);
    void resetRenderDrawGeom() { rendering_.reset(); }
    bool hasRendering() const { return rendering_ != nullptr; }
    // The current record; null without one.
    const std::shared_ptr<RenderingMesh>& getRendering() const { return rendering_; }

protected:
    AutomaticVirtualProcess();
    AutomaticVirtualProcess(const Geom& geom, const std::shared_ptr<GeomMesh>& meshForRender, qnbase::Prop& options);
    // Builds the three operation lists from the flags.
    void initProcessOperations();
    void cleanup() {}

private:
    friend class RemoveDetailsOperation;
    friend class ::AutomaticVirtualProcessTest;

    void readSelection(const Geom& geom, qnbase::Prop& options);
    void readSizes(double size, qnbase::Prop& options);
    void findIsolatedEntities(const Geom& geom);

    int nIgnoredVertices_ = 0;
    int nIgnoredEdges_ = 0;
    int nIgnoredFaces_ = 0;
    int nCollapsedEdges_ = 0;
    int nCollapsedFaces_ = 0;
    int nCollapsedFaceRegions_ = 0;
    int nCollapsedDomains_ = 0;
    int selDim_ = -1;
    std::vector<std::vector<FlagPair>> selFlags_;
    bool shortEdges_ = false;
    bool smallFaces_ = false;
    bool sliverFaces_ = false;
    bool contVertices_ = false;
    bool narrowFaceRegions_ = false;
    bool thinDomains_ = false;
    double maxRelSize_ = 0.0;
    double maxAbsSize_ = 0.0;
    double contAngleTol_ = 0.0;
    double contAngleTolShortEdg_ = contAngleTolShortEdgValue;
    std::shared_ptr<GeomMesh> meshForRender_;
    bool anyDetailFound_ = false;
    int iteration_ = 0;
    std::vector<std::vector<std::shared_ptr<RemoveDetailsOperation>>> operations_;
    int opIndex_ = 0;
    std::set<int> isolVtx_;
    std::set<int> isolEdg_;
    std::set<int> isolFac_;
    std::set<int> sliverFacThinDom_;
    std::set<int> ignoFacThinDom_;
    std::shared_ptr<RenderingMesh> rendering_;
};

} // namespace qngeom
