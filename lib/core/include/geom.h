// Geom, the abstract base of every geometry with its virtual operations, cached coordinate
// boxes, tolerances, counts and attributes, qngeom::StartEnd and the cast geom_cast.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adjacencygraph.h"
#include "array.h"
#include "attribute.h"
#include "geommesh.h"
#include "qnvecalloc.h"
#include "serialstream.h"
#include "tvgeom_export.h"

class AssocHistory;
class GeomMfd;
class Sparse;
class GeomVirtual;

namespace qnutil {
class RunInfo;
}
namespace qngeom {
class Box;
class GeomAssoc;
class Transform;

// Start and end vertex of an edge. Plain record.
struct StartEnd {
    std::int32_t start = 0;
    std::int32_t end = 0;
    friend bool operator==(const StartEnd& a, const StartEnd& b) { return a.start == b.start && a.end == b.end; }
};
} // namespace qngeom

// The abstract geometry that meshers, bindings and kernel algorithms hold, always through
// std::shared_ptr<Geom>. It holds the type code (-1 mixed, 0 point, 1 curve, 2 surface object,
// sdim for a solid object), the geometric tolerance gtol relative to the geometry scale,
// whether voids carry labels, the attribute list and two cached coordinate boxes.
//
// Copies made by the copy constructor or the copy assignment share the attributes, the box
// lock and the boxes cached at the time of copying; a box filled later is filled in the
// filling object's own slot only. duplicate makes an independent object.
//
// Geometries are read by several threads at once and changed by one thread at a time. The
// only state readers change is the box cache, filled at most once per BoxType between resets
// under a mutex shared by the copies (plain threads and OpenMP threads alike).
//
// Operations a class does not support throw "Unsupported_operation_on_this_type_of_object";
// coerce and del of the base throw "Unsupported_operation_on_assembly_object"; broken
// invariants and bad internal arguments throw "Internal_geometry_error".
class TVGEOM_API Geom : public GeomMesh {
public:
    using AttribList = qnvec::Vector<std::shared_ptr<qnbase::Attribute>>;
    using GeomList = qnvec::Vector<std::shared_ptr<Geom>>;
    using AdjGraphs = std::vector<std::shared_ptr<AdjacencyGraph<int>>>;
    // Row 0 the first and row 1 the second dimension of each pair.
    using DimPairs = std::vector<std::vector<int>>;

    // Format version of the base part of geometry records.
    static constexpr std::uint32_t VERSION = 0;

    // Type -1, gtol 1e-10, voids labeled, no attributes, both boxes empty, a new box lock.
    Geom();
    // As Geom() with the given type (not checked) and gtol; a gtol of 0 becomes 1e-10.
    Geom(int type, double gtol);
    Geom(const Geom& other);
    Geom& operator=(const Geom& other);
    ~Geom() override;

    // --- Slots of GeomMesh answered here ---
    void getBounds(double* out, bool type) const override;
    // With 50 edges or more, in blocks of 50 over a team, edges that isParallelEdgeEvalBuggy
    // names afterwards on the calling thread. The first failure among this call's workers is
    // thrown to this caller alone: a qnbase::Exception as it is, std::bad_alloc as
    // "Out_of_memory_geometry_processing", anything else as "Internal_error_geometry_processing".
    void computeEdgePolygons() const override;
    double getGScale(BoxType type) const override;

    // --- Slots of Geom, in the order of the virtual table ---
    // An independent copy of the same class.
    virtual std::shared_ptr<Geom> duplicate() const = 0;
    // Copy of a virtual geometry; Unsupported here.
    virtual std::shared_ptr<Geom> duplicateVirt() const;
    virtual bool isVirtual(int dim, int ent) const = 0;
    virtual bool isVirtual() const = 0;
    virtual bool isAssembly() const = 0;
    virtual int getNumParts() const = 0;
    // v gets getNumEnt(dim) entries (one more for dim >= sdim, the outside), all part 0.
    virtual void getEntityPartID(int dim, std::vector<int>& v) const;
    // v gets 0, 1, ..., n - 1 with n as for getEntityPartID.
    virtual void getEntityIndicesInPart(int dim, std::vector<int>& v) const;
    // False here.
    virtual bool hasCadRep() const;
    // gtol times getGScale(BOX0).
    virtual double getAbsTol() const;
    // Memory estimate in bytes: 1024 per domain plus 8192 per vertex in 1-D, 2048 x (V + 4E) in
    // 2-D, 3072 x (V + 4E + 8F) in 3-D.
    virtual std::uint64_t getSizeInMemory() const;
    // Per edge whether it is a circular arc; Unsupported here.
    virtual std::vector<int> isEdgeCircular() const;
    virtual bool isSolid() const = 0;
    // Entities of dim lying in no domain (for dim = sdim the domains); Unsupported here.
    virtual int getNumFreeIsolEnt(int dim) const;
    virtual int getNumVtx() const = 0;
    virtual int getNumEdg() const = 0;
    virtual int getNumDom() const = 0;
    virtual int getNumFiniteVoids() const = 0;
    // Connected components of getDomAdj().
    virtual int getNumConComp() const;
    // Per vertex: whether it is isolated, and the domain holding it (negative for a void).
    virtual void getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const = 0;
    // Start and end vertex of every edge, 2 x number of edges.
    virtual void getEdgVtx(Array<int, 2>& edgVtx) const = 0;
    // getEdgVtx as one pair per edge.
    virtual void getEdgVtxVec(std::vector<qngeom::StartEnd>& v) const;
    // Up (row 0) and down (row 1) domain of every boundary entity; void labels negative.
    virtual void getUpDownExt(Array<int, 2>& upDown) const = 0;
    // Adjacency of the listed dimension pairs only.
    virtual std::shared_ptr<qngeom::DomAdj> getDomAdjPartial(const DimPairs& pairs) const = 0;

protected:
    // One graph per requested dimension pair; keepVoids is passed to getUpDown.
    virtual void adj(const DimPairs& pairs, AdjGraphs& graphs, bool keepVoids) const = 0;

public:
    // Adjacency of the mesh geometry: getDomAdj() here.
    virtual std::shared_ptr<qngeom::DomAdj> getDomAdjMeshGeom() const;
    // 1 when the edge runs with its curve.
    virtual int getEdgCrvSense(int edge) const = 0;
    // 1 when the boundary entity agrees with its manifold.
    virtual int getBndMfdSense(int bnd) const = 0;
    // Nothing here.
    virtual void setUseSurfaceNormal(bool use);
    // Unsupported here.
    virtual void orientBnd(qnbase::Prop& prop);
    // Unsupported here.
    virtual void swapBndOrient();
    // The cached box of type, filled on first use (another owner of the cached box).
    virtual std::shared_ptr<qngeom::Box> getCoordBox(BoxType type) const;

private:
    // A new box of type; called at most once per type between resets, under the box lock.
    virtual std::shared_ptr<qngeom::Box> makeBox(BoxType type) const = 0;

protected:
    // The cache slot of type: box 0 for BOX0, box 1 otherwise.
    virtual std::shared_ptr<qngeom::Box>& getBox(BoxType type) const;

public:
    // Lower and upper coordinates of one domain.
    virtual void getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType type) const = 0;
    // Start and end parameter of every edge, 2 x number of edges.
    virtual void getEdgParam(Array<double, 2>& params) const = 0;
    // The curves and surfaces behind the geometry; Unsupported here.
    virtual std::vector<std::shared_ptr<GeomMfd>> getManifolds() const;
    // Makes and caches the polygon of one edge; must be safe for distinct edges on several
    // threads at once.
    virtual void computeEdgePolygon(int edge) const = 0;
    // True for an edge whose polygon must be made outside the parallel loop; false here.
    virtual bool isParallelEdgeEvalBuggy(int edge) const;

protected:
    // n points spread evenly by arc length over the inside of edge ent (dim 1, sdim 2 or 3)
    // with their first derivatives, sdim x n each; returns n. A negative n throws
    // "Internal_geometry_error"; another dim or sdim "Unsupported_operation_on_this_type_of_object".
    virtual int sampleBoundaryEntity(int dim, int ent, int n, Array<double, 2>& coords,
                                     Array<double, 2>& derivs) const;

public:
    // Brings the object to canonical form in place: prop's "csgopts" becomes a new
    // qngeom::CanonizationOpts record, csgPropCheck completes prop and selfCsg runs on it. A
    // kernel that changes the type code throws "Tavrel_assertion_failure" (file geom), the
    // object changed already; every other failure passes on, nothing rolled back.
    virtual void canonize(qnbase::Prop& prop);
    // Makes the object a solid object in place: a virtual object through its
    // GeomVirtual::solidifyVirtual, any other through selfCsg with "solidify" on and a new
    // qngeom::CanonizationOpts record.
    virtual void solidify();
    // A scaled copy: duplicate, then the in-place scale below on the copy with one new empty
    // list as in and out (no "coordsys", the copy's history reset as for an absent
    // "keepassoc", nothing recorded). This object is left unchanged; every failure passes on.
    virtual std::shared_ptr<Geom> scale(const Array<double, 2>& factors, const Array<double, 2>& point) const;
    // Maps the geometry in place by t (of this space dimension); in and out come unchanged
    // from the operations under "Transforms" below, which are the callers' way in.
    virtual void transform(const qngeom::Transform& t, qnbase::Prop& in, qnbase::Prop& out) = 0;
    // "Unsupported_operation_on_assembly_object" here.
    virtual void coerce(int type, qnbase::Prop& in, qnbase::Prop& out);
    // "Unsupported_operation_on_assembly_object" here.
    virtual void del(qnbase::Prop& in, qnbase::Prop& out);
    // A new object of the selected entities; labels gets per dimension the label in this
    // object of every entity of the new one. Unsupported here.
    virtual std::shared_ptr<Geom> extractEntities(int dim, const std::vector<int>& ents,
                                                  std::vector<std::vector<int>>& labels) const;
    // One object per entity of the dimension of the type code (domains from 1 for a solid
    // object), each made by the public extractEntities below and carrying the history of its
    // association. in and out are not read. A mixed object throws
    // "Unsupported_operation_on_this_type_of_object" with pieces untouched; a class without the
    // virtual extractEntities throws it at the first piece, pieces resized with empty elements.
    virtual void split(qnbase::Prop& in, qnbase::Prop& out, std::vector<std::shared_ptr<Geom>>& pieces) const;
    // Entity counts a mesher sees: getNEnt here.
    virtual void getNEntMesh(std::vector<int>& n) const;
    // Entity counts physics sees: getNEnt here.
    virtual void getNEntPhysics(std::vector<int>& n) const;
    // The geometry a mesher works on (this object here); holder keeps a made object alive.
    virtual const Geom& getMeshGeometry(const std::vector<std::vector<int>>& sel, std::shared_ptr<Geom>& holder) const;
    // Per entity the mesh-geometry entities that form it: empties the map here.
    virtual void getGeomToMeshGeom(int dim, std::map<int, std::vector<int>>& map) const;
    // One step of the automatic removal of details; Unsupported here.
    virtual bool automaticVirtualProcessing(qnbase::Prop& in, qnbase::Prop& out, qnutil::RunInfo& runInfo);
    // Association history against geometries from a CAD link; Unsupported here.
    virtual std::shared_ptr<AssocHistory> calcCADLinkAssoc(const std::vector<std::shared_ptr<Geom>>& geoms,
                                                           bool flag) const;
    // Checks the geometry, throwing on a fault.
    virtual void checkValidityImpl(double scale) const = 0;

private:
    // Throws when the class does not accept the type code.
    virtual void checkType(int type) const = 0;

public:
    // --- Entity extraction and Boolean operations ---
    // A new object of the entities ents of dimension dim (the virtual extractEntities; a class
    // overriding that hides this overload: call it through a Geom reference or add using
    // Geom::extractEntities); assoc becomes a new association from the new object to this one
    // (of this space dimension, the domains not taken mapping to 0).
    std::shared_ptr<Geom> extractEntities(int dim, const std::vector<int>& ents,
                                          std::shared_ptr<qngeom::GeomAssoc>& assoc) const;

    // The one way of every Boolean operation into an engine. Every input (up to the first
    // virtual one) must have space dimension sdim; with a virtual input a new Geom2Virtual or
    // Geom3Virtual runs csgVirtual and is the result; otherwise the CAD kernel (cadGeomUtil) runs
    // when "geomrep" is exactly "cadps", there is an input and, when "sf" is present, no input
    // is a point object or a mixed object with free isolated vertices; else the native kernel
    // (tavrelGeomUtil, one parent per input in its history). assembly asks for an assembly
    // (group) rather than one object (comp). Inputs of another dimension, a virtual input of a
    // dimension other than 2 and 3 and a null input throw "Tavrel_assertion_failure" (file
    // geom); the engines' failures pass on unchanged.
    static std::shared_ptr<Geom> csg(std::vector<std::shared_ptr<Geom>>& inputs, int sdim, bool assembly,
                                     qnbase::Prop& in, qnbase::Prop& out, qnutil::RunInfo& runInfo);
    // Checks and completes the options of a Boolean or self operation for space dimension sdim:
    // "out" (a list of "gt", default empty), "gtol", "repairtol" (no default), "solidify", "ns",
    // "sf", "csgopts" (no default), "coercion", the selection options of the dimension ("face",
    // "edge", "point" in 3-D; "edge", "point" in 2-D; "point" in 1-D) and "subdomain", each of
    // those set to "none" when still absent. A refused value throws "Invalid_property_value";
    // any other unchecked option "Unknown_or_unsupported_property".
    static void csgPropCheck(qnbase::Prop& prop, int sdim);
    // The Boolean operation of the object on itself, in place, through the native kernel's
    // selfCsg: the record under "csgopts" (present and checked, shared) gets selfOperation set
    // and is stored again as checked. Callers run csgPropCheck first. A virtual object, an
    // assembly and an object with a CAD representation throw "Tavrel_assertion_failure" (file
    // geom); kernel failures pass on, the changed record staying changed.
    void selfCsg(qnbase::Prop& prop);
    // selfCsg with a new qngeom::BooleanOpts record under "csgopts", after csgPropCheck.
    void selfUnion(qnbase::Prop& prop);
    // comp with "coercion" (and for a solid "solidify" 1) set by the target type: sdim
    // "solid", 2 "surface", 1 "curve", 0 "point", any other "off".
    static std::shared_ptr<Geom> convertUnion(int type, std::vector<std::shared_ptr<Geom>>& inputs, int sdim,
                                              qnbase::Prop& in, qnbase::Prop& out, qnutil::RunInfo& runInfo);
    // The union of the inputs into one object: csgPropCheck of in, csg (one object), then the
    // clean-up that in asks for (postDecompose). With exactly two inputs and a nonzero
    // "composeassoc" the result's history runs from the first input's own parents, followed by
    // the second input with no domain associated; an input without history then throws
    // "Internal_geometry_error" ("Input without association history") before csg runs.
    static std::shared_ptr<Geom> comp(std::vector<std::shared_ptr<Geom>>& inputs, int sdim, qnbase::Prop& in,
                                      qnbase::Prop& out, qnutil::RunInfo& runInfo);
    // An assembly of the inputs with pair detection ("paircand", "createpairs", "splitpairs",
    // "imprint" checked with defaults before csgPropCheck), through csg.
    static std::shared_ptr<Geom> group(std::vector<std::shared_ptr<Geom>>& inputs, int sdim, qnbase::Prop& in,
                                       qnbase::Prop& out, qnutil::RunInfo& runInfo);
    // A new assembly whose part `part` is composed with inputs (every input of the assembly's
    // space dimension, else "Tavrel_assertion_failure", file geom): with a virtual assembly or
    // input (the walk stopping at the first) a new Geom2Virtual or Geom3Virtual runs
    // compAssemblyPartVirtual and is the result; otherwise GeomAssembly::compAssemblyPartReal,
    // an object that is no assembly failing in geomassembly_cast ("Internal_geometry_error").
    static std::shared_ptr<Geom> compAssemblyPart(std::shared_ptr<Geom>& assembly, int part,
                                                  std::vector<std::shared_ptr<Geom>>& inputs, qnbase::Prop& in,
                                                  qnbase::Prop& out, qnutil::RunInfo& runInfo);
    // Splits every listed domain (from 1) of geometry with the same tools: partitionEntities
    // with entity dimension getSdim(), a copy of tools for each domain and no skipping. A null
    // geometry throws "Tavrel_assertion_failure" (file geom).
    static std::shared_ptr<Geom> partitionDomains(std::shared_ptr<Geom> geometry, const std::vector<int>& domains,
                                                  const std::vector<std::shared_ptr<Geom>>& tools,
                                                  qnbase::Prop& in, qnbase::Prop& out, qnutil::RunInfo& runInfo);
    // The parts selected by in's "part" ("all", another string none, or a list of part
    // numbers in the order wanted), each extracted by the assembly class of this dimension;
    // out gets "entToGeomPart" (per dimension, per entity, its position in the selection or -1)
    // and "entToIndexInPart" (its index in that part or -1), domains from 1, a later part
    // overwriting an earlier. An object of another class fails in its cast and an empty or
    // oversized entity map with "Internal_geometry_error"; parts and out then stay unchanged.
    void getParts(qnbase::Prop& in, qnbase::Prop& out, std::vector<std::shared_ptr<Geom>>& parts) const;

    // --- Type, tolerances, flags ---
    int getType() const { return type_; }
    // checkType, then stores the code; a rejected code leaves the type unchanged.
    void setType(int type);
    // When the type is -1: the highest dimension with free entities, or -1 when free entities
    // of two dimensions exist or none do.
    void updateType();
    double getGTol() const { return gtol_; }
    // Stores the value as given; the boxes stay.
    void setGTol(double gtol) { gtol_ = gtol; }
    bool voidsAreLabeled() const { return voidsLabeled_ != 0; }

    // --- Boxes and scales ---
    // The scale of getCoordBox(type), 0 for an empty box.
    double getTrueGScale(BoxType type) const;
    // Lower and upper coordinate of getCoordBox(type) along axis, 0.0 for an empty box. An axis
    // outside 0 to sdim - 1 throws "Internal_geometry_error" naming it.
    double getMinCoord(int axis, BoxType type) const;
    double getMaxCoord(int axis, BoxType type) const;
    // The largest extent over the axes; 1.0 when it is not positive or sdim is 0.
    double getMaxDist(BoxType type) const;
    // The box of the selected domains (doms[k] of geoms[k], BOX0) as sdim rows of (corner,
    // size), scaled by factor about its centre. No geometry, a domain list of another length,
    // or a domain box of another dimension throws "Internal_geometry_error".
    static void getDomBoundingBox(const std::vector<std::shared_ptr<Geom>>& geoms,
                                  const std::vector<std::vector<int>>& doms, Array<double, 2>& out, double factor);

    // The edge lists and partition points of a selection, for partitionEdges: vertices and
    // edges hold one column per selected item, (index in objects, vertex or edge index in that
    // object); an array without columns selects nothing. out gets, one list per object in
    // order, "edges", "param" (relative arc lengths, for virtual objects) and "coord" (sdim
    // values per point, for the others), replacing earlier values. With one edge or one vertex
    // every edge is paired with every vertex in selection order; otherwise the numbers must
    // agree ("For_multiple_edge_and_vertex_selection_the_number_of_selected_edges_and_vertices_must_be_the_same")
    // and each edge in turn takes the nearest vertex no earlier edge took, its own end vertices
    // last, ties by selection position. An empty object list or object, an array with columns
    // but not two rows, or an index outside its list or object throws
    // "Internal_geometry_error" naming the array and column; nothing is stored on a failure.
    static void findPartitionEdgeProjections(std::vector<std::shared_ptr<Geom>>& objects, const Array<int, 2>& vertices,
                                             const Array<int, 2>& edges, std::shared_ptr<qnbase::Prop>& out);

    // --- Counts and topology ---
    // n[d] = getNumEnt(d) for d = 0 to sdim.
    void getNEnt(std::vector<int>& n) const;
    // No entity below the domains.
    bool empty() const;
    // getUpDownExt, negative labels 0 unless keepVoids.
    void getUpDown(Array<int, 2>& upDown, bool keepVoids) const;
    // getVtxIsolDomExt, negative domains of isolated vertices 0 unless keepVoids.
    void getVtxIsolDom(std::vector<std::pair<bool, int>>& v, bool keepVoids) const;
    // Vertex coordinates of the mesh geometry.
    void getVtxCoordMesh(Array<double, 2>& coords) const;
    // checkValidityImpl(getGScale(BOX0)).
    void checkValidity() const;

    // --- Attributes ---
    // Appends another owner of attrib; an empty pointer throws "Internal_geometry_error".
    void addAttrib(const std::shared_ptr<qnbase::Attribute>& attrib);
    // The first attribute whose class identifier equals classId exactly; empty when none.
    const std::shared_ptr<qnbase::Attribute> getAttrib(std::string classId) const;
    // Removes every attribute whose class identifier equals classId.
    void rmAttrib(std::string classId);
    const AttribList& getAttribList() const { return attribs_; }
    // Writes the attribute block: "Attributes", the count ("nof attributes"), each attribute
    // serialized with an empty comment after it. The count is 0 when prop's "assocattrib" is
    // "off".
    void serializeAttributes(OSerialStream& os, qnbase::Prop& prop) const;
    // Reads an attribute block and appends what it keeps (an "AssocAttrib" without an
    // association is dropped). A negative count throws "Error_reading_file" ("Count"), one
    // beyond what the stream holds "End_of_file_reached", both before anything is reserved.
    void deserializeAttributes(ISerialStream& is);

    // --- Checksums and adjacency export ---
    // The checksum of shape and topology: 1 in 0-D; otherwise from the seed 2 sdim (+1 without
    // a CAD representation) the vertex coordinates folded by qnutil::processHash, in 2-D and
    // 3-D without a CAD representation the manifold checksums of getManifolds (h = 23 h + c),
    // then checksumTopology. A 3-D geometry with a CAD representation throws
    // "Unsupported_operation_on_this_type_of_object" here; failures of the slots called pass on.
    std::uint64_t calculateCheckSum() const override;
    // getNumVtx() in 0-D, else the adjacency checksum of getDomAdj().
    int calcAdjChecksum() const;
    // For every pair (pairs[0][i], pairs[1][i]) the adjacency as an m x n Sparse matrix (the
    // outside domain 0 adding a row or column at dimension sdim, void labels counting as the
    // outside); out gets under "adj" a boost::any holding a std::shared_ptr<std::vector<Sparse>>.
    void adjSparse(const DimPairs& pairs, qnbase::Prop& out) const;

    // --- Duplication and association records ---
    // Copies the base state into target, a fresh object of the same class: type, tolerances
    // and void flag, private copies of the cached boxes with their valid flags, and a new
    // attribute per attribute whose value shares what the source's value points to (histories
    // and associations are shared). target keeps its own box lock. An attribute class no factory
    // knows throws "Unknown_attribute", leaving target partly filled.
    void duplicateGeom(Geom& target) const;
    // The history held in the first "AssocHistoryAttrib", empty when there is none; a value of
    // another type throws boost::bad_any_cast.
    const std::shared_ptr<AssocHistory> getAssocHistory() const;
    // Stores h in the first "AssocHistoryAttrib" (appending one when none exists); an empty h
    // removes every such attribute.
    void setAssocHistory(const std::shared_ptr<AssocHistory>& h);
    // A history of one identity association of this geometry with itself; with
    // reversedBoundaries and sdim above 1 the boundary entities map reversed.
    void setIdentityAssocHistory(bool reversedBoundaries);
    // The association held in the first "AssocAttrib", empty when there is none; a value of
    // another type throws boost::bad_any_cast.
    const std::shared_ptr<qngeom::GeomAssoc> getGeomAssoc() const;

    // --- Transforms ---
    // Each builds a qngeom::Transform T and hands it to the virtual transform above. A class
    // that overrides transform or the virtual scale hides these overloads: reach them through
    // a Geom reference or pointer, or bring them back with using Geom::transform and using
    // Geom::scale. Vectors have exactly getSdim() elements (any shape) and matrices are
    // homogeneous (getSdim() + 1) x (getSdim() + 1); in and out are handed on unchanged.
    //
    // Options of in: "coordsys" (a homogeneous matrix L mapping local to global coordinates;
    // mirror, move, rotate and scale take their arguments in it, T becoming L T L^-1),
    // "keepassoc" (an int; non-zero keeps the history through scale) and "saveTransform"
    // (presence only; a 3-D geometry that is not virtual records T, and while no 3-D class can
    // record one, asking throws "Unsupported_operation_on_this_type_of_object").
    //
    // Wrong sizes, a zero normal, axis or factor, a singular or wrongly sized matrix and a
    // "coordsys" of another space dimension throw "Bad_transformation_inputs"; a "coordsys"
    // that is not an Array2DDoublePtr or a "keepassoc" that is not an int throws
    // "Internal_error_property_processing". All of these are thrown before the geometry is
    // touched. A failure of the virtual transform passes on and leaves the history as it was.
    //
    // Mirror in the plane (2-D: line, 1-D: point) through point with the given normal; the
    // history is reset with the boundary orientation marked reversed.
    void mirror(const Array<double, 2>& point, const Array<double, 2>& normal, qnbase::Prop& in, qnbase::Prop& out);
    // Translation by displacement; the history is reset, orientation kept.
    void move(const Array<double, 2>& displacement, qnbase::Prop& in, qnbase::Prop& out);
    // Rotation by angle (radians) about point: counter-clockwise in 2-D (axis not read), in
    // 3-D right-handed about axis (3 components, or 2 spherical angles theta, phi); the history
    // is reset, orientation kept.
    void rotate(double angle, const Array<double, 2>& point, const Array<double, 2>& axis, qnbase::Prop& in,
                qnbase::Prop& out);
    // Scaling by one factor per axis about point. Unless "keepassoc" is non-zero the history is
    // reset, marked reversed exactly when the scaling reverses orientation.
    void scale(const Array<double, 2>& factors, const Array<double, 2>& point, qnbase::Prop& in, qnbase::Prop& out);
    // The map carrying the frame of the homogeneous matrix from onto that of to (T = to
    // from^-1); "coordsys" is not read and the history is left as it is.
    void transform(const Array<double, 2>& from, const Array<double, 2>& to, qnbase::Prop& in, qnbase::Prop& out);
    // The map of the homogeneous matrix H; "coordsys" is not read and the history is left as it is.
    void transform(const Array<double, 2>& H, qnbase::Prop& in, qnbase::Prop& out);

    // --- Native geometry file ---
    // Writes geoms (each holding a geometry) as a binary or text native geometry file at
    // path, replacing an existing file only once the new one is complete.
    static void saveBinaryFile(const GeomList& geoms, const std::u16string& path);
    static void saveTextFile(const GeomList& geoms, const std::u16string& path);

protected:
    // "gtol" checked with its default, "repairtol" without.
    static void csgParamCheck(qnbase::Prop& prop);
    // The clean-up after a composition, in place: coercion by "coercion" (absent or "off": none;
    // "solid" the space dimension, "surface" 2, "curve" 1, "point" 0, any other string -1), then
    // one del when any selection option of the dimension ("face", "edge", "point",
    // "subdomain") is not the string "none". After each step the one-parent history of the
    // step is composed with the history before it, so that it runs from the composition's
    // inputs. A "coercion" that is not a string throws "Internal_error_property_processing"
    // before anything changes; failures of coerce, del and the composition pass on.
    void postDecompose(qnbase::Prop& in);

    // A new geometry in which each listed entity of dimension dim is split by its own tool list
    // (toolLists[k] for entities[k]), through one partitioning object per entity and one
    // composition of geometry with all of them (for an assembly, of the one part that holds
    // every entity). in: "toolsassoc" and "checkignore" required, "toolshistory" required
    // when "toolsassoc" is nonzero, "partobjtovtxpair" optional; a copy of in goes to every
    // composition. The history has parent 0 = geometry and one parent per tool position (with
    // "toolshistory" one per parent of the tools' own histories); without "toolsassoc" only
    // parent 0. out gets "usedrepairtol" and "usedabsrepairtol" of the main composition. With
    // a nonzero "checkignore" new entities of dimension dim - 2 that lie inside unchanged
    // entities (hiddenAfterPartition) are hidden by virtualizing the result. With skipFailed an
    // entity whose partitioning object fails is appended to failed and, if any failed, the
    // result is an empty pointer; otherwise the failure passes on, for faces with
    // "Failed_to_partition_face" ("Face" from 1) added. geometry is never changed. Keys, all
    // file geom: "Internal_geometry_error" for tool lists not one per entity, entities of
    // several parts or no entity of an assembly; "Tavrel_assertion_failure" for a tool history
    // not of one parent or a tool group without tools under "toolshistory" and for vertex
    // pairs without an image or with too many new edges; "Curve_between_vertices_is_not_inside_face".
    static std::shared_ptr<Geom> partitionEntities(std::shared_ptr<Geom>& geometry, int dim,
                                                   const std::vector<int>& entities,
                                                   const std::vector<std::vector<std::shared_ptr<Geom>>>& toolLists,
                                                   bool skipFailed, std::vector<int>& failed, qnbase::Prop& in,
                                                   qnbase::Prop& out, qnutil::RunInfo& runInfo);
    // The partitioning object of entity ent of dimension dim of geom: the parts of tools inside
    // the entity, clipped to it, without the entity's own boundary (an empty part of geom's
    // space dimension when nothing is cut). toolAssocs gets one entry per tool: with a nonzero
    // "toolsassoc" a new association from the tool (with "toolshistory" from its history's one
    // parent, else "Tavrel_assertion_failure") to object, else an empty pointer. in is read
    // and copied, out not written. Failures of extraction and composition pass on; object
    // and toolAssocs are then not to be used.
    static void getPartitioningObjectForEntity(const Geom& geom, int dim, int ent,
                                               const std::vector<std::shared_ptr<Geom>>& tools, qnbase::Prop& in,
                                               qnbase::Prop& out, qnutil::RunInfo& runInfo,
                                               std::shared_ptr<Geom>& object,
                                               std::vector<std::shared_ptr<qngeom::GeomAssoc>>& toolAssocs);
    // The new entities of dimension dim - 2 of a partitioned geometry (result, whose history's
    // parent 0 is the geometry before) that may be hidden, in increasing order: those that no
    // entity of the geometry before gives and that lie between exactly two entities of
    // dimension dim - 1. For dim 3 an edge between two new cylinder faces is kept when either
    // face has a further new edge. Empty for dim below 2.
    static std::vector<int> hiddenAfterPartition(const Geom& result, int dim);

    // Stores type, gtol and resTol as given and empties both boxes.
    void init(int type, double gtol, double resTol);
    void setVoidsLabeled(bool labeled) { voidsLabeled_ = labeled ? 1 : 0; }
    // Empties both slots (through getBox) and clears both valid flags, under the box lock.
    void resetBoxes() const;
    // The start point and unit tangent of an edge from its polygon (sdim 2 or 3 only).
    void getLinearEntityDataForEdge(int edge, LinearEntityData& data) const;
    // out gets sdim x vtx.size() x 1: the coordinates of each listed vertex; an index outside
    // the vertices throws "Vertex_index_not_valid" with parameter "Vertex".
    void vertexDeriv(const Array<int, 1>& vtx, const Array<double, 2>& params, int order, Array<double, 3>& out) const;
    // The attribute block with the first count attributes, an empty comment after each when
    // commentAfterEach.
    void writeAttributes(OSerialStream& os, std::size_t count, bool commentAfterEach) const;
    // Folds the adjacency graphs of the pairs (b, c), b = 0 to sdim - 1, c = b to sdim, into
    // seed: per triplet (r, c, v) in sorted order h = 31 h + 10 c + v + 100000 r, the two
    // products 32-bit. Unsorted graphs are read through a sorted private copy. A pair missing
    // from getDomAdj() throws "Internal_geometry_error".
    std::uint64_t checksumTopology(std::uint64_t seed) const;
    // Samples the entity with 16 points and guesses centre and radius from the two sample
    // directions that differ most; parallel directions give an infinite radius, and samples off
    // the line or plane through the first one by more than tol in sum throw
    // "Internal_geometry_error". Sampling failures pass on.
    void getCurvaturePropertiesStartGuess(int dim, int ent, double tol, bool flag, Array<double, 2>& points,
                                          Array<double, 1>& guess) const override;

private:
    struct BoxLock;

    void copyBoxes(const Geom& other);
    // Writes the items of the native geometry file into os.
    static void save(const GeomList& geoms, OSerialStream& os);

    int type_ = -1;
    double gtol_ = 1e-10;
    unsigned char voidsLabeled_ = 1;
    AttribList attribs_;
    mutable std::shared_ptr<qngeom::Box> box0_;
    mutable std::shared_ptr<qngeom::Box> box1_;
    std::shared_ptr<BoxLock> boxLock_;
    mutable std::atomic<bool> box0Valid_{false};
    mutable std::atomic<bool> box1Valid_{false};
};

// g as a Geom, sharing ownership; an empty pointer or another class throws
// "Internal_geometry_error" with the detail "Geom object expected".
TVGEOM_API std::shared_ptr<Geom> geom_cast(const std::shared_ptr<qnbase::Serializable>& g);
