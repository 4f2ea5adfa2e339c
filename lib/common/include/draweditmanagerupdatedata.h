// The change records exchanged between a sketch manager and its client (clear, free drawing,
// selection difference and the constraint-geometry record made by a loaded library), the
// generic representation of a free-drawing shape and the list of pending records.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "changeid.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "serializable.h"
#include "tvutil_export.h"

namespace qnutil {

class DrawEditManagerUpdateData;

// Makes the records of the constraint-geometry kind; the constraint-geometry library
// registers one with DrawEditManagerUpdateData::registerCGFactory from its "initLibrary".
class TVUTIL_API IDrawEditManagerUpdateDataFactory {
public:
    virtual ~IDrawEditManagerUpdateDataFactory();
    // A new, empty record of the constraint-geometry kind (data type CGData).
    virtual std::shared_ptr<DrawEditManagerUpdateData> createUpdateData() = 0;
};

// Base of the change records. Every record writes and reads a common part (format version 0,
// revision, data type) in front of its own fields.
class TVUTIL_API DrawEditManagerUpdateData : public qnbase::Serializable {
public:
    enum DEMUpdateDataType : int32_t { CGData = 0, FreeData = 1, SelectionData = 2, ClearData = 3 };

    DrawEditManagerUpdateData(int revision, DEMUpdateDataType type);
    DrawEditManagerUpdateData(const DrawEditManagerUpdateData& other) = default;
    DrawEditManagerUpdateData& operator=(const DrawEditManagerUpdateData& other) = default;
    ~DrawEditManagerUpdateData() override;

    // Writes the common part.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    // Reads the common part: a format version other than 0 throws
    // "Incompatible_native_file_version"; a data type other than this record's own kind throws
    // "Invalid_draw_edit_data" (parameter "Data_type"), so that a record is never taken for
    // another kind; the revision is taken as read.
    void deserializeRaw(ISerialStream& is) override;

    // True when the record replaces everything before it.
    virtual bool fullUpdate() const = 0;
    // The record that stands for this one followed by next, or null when they do not merge.
    virtual std::shared_ptr<const DrawEditManagerUpdateData>
    tryMerge(const std::shared_ptr<const DrawEditManagerUpdateData>& next) const = 0;
    // Overridden by the constraint-geometry record; 0 here.
    virtual int getNumConstraintsToCreate() const;
    virtual int getConstraintType(int index) const;

    int getRevision() const { return revision_; }
    void setRevision(int revision) { revision_ = revision; }
    DEMUpdateDataType getDataType() const { return dataType_; }

    // Reads a class identifier and a new record of that class. "CGDEMUpdateData" first calls
    // loadCGHLibrary ("Internal_geometry_error", detail "missing CGH library loader", when it is
    // null), then asks the registered factory ("Internal_geometry_error", detail "missing CG
    // factory", when none is alive); "FreeDEMUpdateData", "SelectionDEMUpdateData" and
    // "ClearDEMUpdateData" are made here; any other identifier throws
    // "Tavrel_assertion_failure". Loader and stream errors pass through; a failed read returns
    // nothing. The constraint-geometry path runs under cgLoadMutex.
    static std::shared_ptr<DrawEditManagerUpdateData> deserializePolymorphic(ISerialStream& is);
    // Keeps a weak pointer to the factory (replacing the previous one): it serves only while
    // its owner holds it.
    static void registerCGFactory(const std::shared_ptr<IDrawEditManagerUpdateDataFactory>& factory);
    // Stores loader in loadCGHLibrary.
    static void setCGHLibraryLoader(void (*loader)());
    // The one process-wide lock of constraint-geometry loading, recursive: reading a record of
    // that kind holds it around the loader and the factory, registerCGFactory while it stores.
    // A loader whose library can also be loaded by other paths guards its own state with this
    // lock, never with a second one: the library's initialisation registers its factory under
    // it, so a second lock would be taken in opposite orders by the two paths.
    static std::recursive_mutex& cgLoadMutex();

    // Loads the constraint-geometry library when needed (which registers its factory); null at
    // load. The sketch manager's library stores its loader here at its start-up.
    static void (*loadCGHLibrary)();

private:
    int32_t revision_;
    DEMUpdateDataType dataType_;
};

// The shape of a 2-D geometry as vertices and edges. Invariant: numVertices and numEdges equal
// the lengths of vertexCoords and edges; serializeRaw throws "Tavrel_assertion_failure" when
// they do not, and deserializeRaw throws "Invalid_draw_edit_data" for a record whose vertex
// count differs from its coordinate count or whose edge count is negative.
class TVUTIL_API FreeDrawEditGenericRep : public qnbase::Serializable {
public:
    // One edge: a straight segment (kind 0), a circular arc (1) or a B-spline curve (2).
    struct Edge {
        int kind = 0;
        int startVertex = 0;
        int endVertex = 0;
        double startParam = 0;
        double endParam = 0;
        // B-spline degree; -1 for the other kinds.
        int degree = 0;
        qnvec::Vector<double> knots;
        // All 1.0 when the spline is not rational.
        qnvec::Vector<double> weights;
        qnvec::Vector<qnvec::DVec2> controlPoints;
        qnvec::DVec2 center;
        double radius = 0;
        bool counterClockwise = false;
    };

    FreeDrawEditGenericRep() = default;
    FreeDrawEditGenericRep(const FreeDrawEditGenericRep& other) = default;
    FreeDrawEditGenericRep(FreeDrawEditGenericRep&& other) noexcept = default;
    FreeDrawEditGenericRep& operator=(const FreeDrawEditGenericRep& other) = default;
    FreeDrawEditGenericRep& operator=(FreeDrawEditGenericRep&& other) noexcept = default;
    ~FreeDrawEditGenericRep() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    std::string getClassID() const override;

    int numVertices = 0;
    int numEdges = 0;
    qnvec::Vector<qnvec::DVec2> vertexCoords;
    qnvec::Vector<Edge> edges;
};

// The record that clears everything: no fields of its own, revision -1, data type ClearData.
class TVUTIL_API ClearDEMUpdateData : public DrawEditManagerUpdateData {
public:
    ClearDEMUpdateData();
    ClearDEMUpdateData(const ClearDEMUpdateData& other) = default;
    ClearDEMUpdateData& operator=(const ClearDEMUpdateData& other) = default;
    ~ClearDEMUpdateData() override;

    std::string getClassID() const override;
    // True.
    bool fullUpdate() const override;
    // next when next is a full update, else null.
    std::shared_ptr<const DrawEditManagerUpdateData>
    tryMerge(const std::shared_ptr<const DrawEditManagerUpdateData>& next) const override;
};

// The pending records of a sketch, oldest first, with a change identifier that every added
// record marks. Copies and moves get a new change identifier; the records are shared
// (pointers to constant records).
class TVUTIL_API DrawEditData {
public:
    using DataList = qnvec::Vector<std::shared_ptr<const DrawEditManagerUpdateData>>;

    DrawEditData() = default;
    DrawEditData(const DrawEditData& other) = default;
    DrawEditData(DrawEditData&& other) noexcept;
    DrawEditData& operator=(const DrawEditData& other) = default;
    DrawEditData& operator=(DrawEditData&& other) noexcept;
    ~DrawEditData() = default;

    // Marks a change; then a full update (or the first record) replaces the whole list, a
    // record that the last one absorbs (tryMerge) replaces the last one, and any other record
    // is appended. A null record is ignored.
    void addData(const std::shared_ptr<const DrawEditManagerUpdateData>& data);
    const DataList& getDataList() const { return records_; }
    // The change identifier that observers check against their LastChangeId.
    const ChangeId& getChangeId() const { return changeId_; }

private:
    ChangeId changeId_;
    DataList records_;
};

} // namespace qnutil

// The free-drawing record (data type FreeData): per feature identifier the visible object
// identifiers, the feature's own byte form (stored and moved, never looked at here) and the
// generic representations. Maps are written in ascending key order; on reading a repeated key
// replaces the earlier value. Negative counts, or counts beyond what the stream can still
// hold, throw "Invalid_draw_edit_data" (parameter "Count") before anything is sized.
class TVUTIL_API FreeDEMUpdateData : public qnutil::DrawEditManagerUpdateData {
public:
    using VisibleObjectMap = std::map<int, qnvec::Vector<int>>;
    using FeatureByteMap = std::map<int, qnvec::Vector<unsigned char>>;
    using GenericFeatureMap = std::map<int, qnvec::Vector<qnutil::FreeDrawEditGenericRep>>;

    explicit FreeDEMUpdateData(int revision);
    FreeDEMUpdateData(const FreeDEMUpdateData& other) = default;
    FreeDEMUpdateData(FreeDEMUpdateData&& other) noexcept = default;
    FreeDEMUpdateData& operator=(const FreeDEMUpdateData& other) = default;
    FreeDEMUpdateData& operator=(FreeDEMUpdateData&& other) noexcept = default;
    ~FreeDEMUpdateData() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    // Empties each map before reading it; a failure leaves the maps read so far.
    void deserializeRaw(ISerialStream& is) override;
    std::string getClassID() const override;
    // True.
    bool fullUpdate() const override;
    // next when it is a constraint-geometry record or a full update, else null.
    std::shared_ptr<const qnutil::DrawEditManagerUpdateData>
    tryMerge(const std::shared_ptr<const qnutil::DrawEditManagerUpdateData>& next) const override;

    // Replaces the visible-object and byte maps by copies; the generic map stays.
    void generateFreeUpdateData(const VisibleObjectMap& visibleObjectIds,
                                const FeatureByteMap& featureByteData);
    const VisibleObjectMap& getVisibleObjectIDs() const { return visibleObjectIds_; }
    const FeatureByteMap& getFreeDrawEditFeatureByteData() const { return featureByteData_; }
    const GenericFeatureMap& getGenericFeatureMap() const { return genericFeatureMap_; }
    // The key's entry becomes n default representations (created when missing, old content
    // dropped). A negative n throws "Tavrel_assertion_failure".
    void setGenericRepVecSize(int key, int n);
    // The representation at index in the key's entry, for the producer to fill in place; valid
    // until the entry is resized. A missing key gets an empty entry; an index outside the entry
    // throws "Tavrel_assertion_failure".
    qnutil::FreeDrawEditGenericRep* getNewRep(int key, int index);
    // The serialized forms of the visible-object and generic maps, for records of other
    // libraries that carry them; reading empties the map first and checks counts as above.
    static void writeVisibleObjectIDs(OSerialStream& os, const VisibleObjectMap& map);
    static void readVisibleObjectIDs(ISerialStream& is, VisibleObjectMap& map);
    static void writeGenericFeatureMap(OSerialStream& os, const GenericFeatureMap& map);
    static void readGenericFeatureMap(ISerialStream& is, GenericFeatureMap& map);

private:
    VisibleObjectMap visibleObjectIds_;
    FeatureByteMap featureByteData_;
    GenericFeatureMap genericFeatureMap_;
};

// The selection difference (data type SelectionData): the entities of one object whose marking
// changes. The integer fields start at -1, the lists empty and restart false.
class TVUTIL_API SelectionDEMUpdateData : public qnutil::DrawEditManagerUpdateData {
public:
    explicit SelectionDEMUpdateData(int revision);
    SelectionDEMUpdateData(const SelectionDEMUpdateData& other) = default;
    SelectionDEMUpdateData(SelectionDEMUpdateData&& other) noexcept = default;
    SelectionDEMUpdateData& operator=(const SelectionDEMUpdateData& other) = default;
    SelectionDEMUpdateData& operator=(SelectionDEMUpdateData&& other) noexcept = default;
    ~SelectionDEMUpdateData() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    std::string getClassID() const override;
    // False.
    bool fullUpdate() const override;
    // Null: a selection difference never absorbs another record.
    std::shared_ptr<const qnutil::DrawEditManagerUpdateData>
    tryMerge(const std::shared_ptr<const qnutil::DrawEditManagerUpdateData>& next) const override;

    // Compared by the sketch manager with its own count of selection changes.
    int sequence = -1;
    int objectId = -1;
    // Entity dimension: 0 vertex parts, 1 edge parts.
    int partKind = -1;
    // The marking bits that the record changes.
    int marking = -1;
    qnvec::Vector<int> unmarkedPartIds;
    qnvec::Vector<int> markedPartIds;
    bool restart = false;
};
