// qngeom::DxfReader, the reader of text DXF files, and the entity records it keeps: the
// block definitions and the ten entity kinds it interprets.
#pragma once

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tvgeom_export.h"

namespace qnbase {
class Prop;
}  // namespace qnbase
namespace qnutil {
class RunInfo;
class RunLog;
}  // namespace qnutil
class Geom;

namespace qngeom {

class DxfReader;
struct DxfBlock;

// The objects of the selected layers, by layer name in byte order (a name's bytes compare as
// unsigned values). A layer is selected exactly when its name is a key.
using DxfLayerGeomsMap = std::map<std::string, std::vector<std::shared_ptr<Geom>>>;

// The context of one conversion handed to the entities: the caller's run information and the
// conversion's log (referred to, not owned), the progress window of the entity phase and the
// entity counts, and the blocks under expansion (innermost last) with the memo of how many
// objects each block expands to.
struct TVGEOM_API DxfRunner {
    DxfRunner(qnutil::RunInfo& info, qnutil::RunLog& log) : runInfo(info), runLog(log) {}

    qnutil::RunInfo& runInfo;
    qnutil::RunLog& runLog;
    double progressStart = 0;
    double progressSpan = 0;
    int totalEntities = 0;
    int doneEntities = 0;
    // Warnings raised in this conversion, recorded or not.
    int warningsRaised = 0;
    std::vector<const DxfBlock*> expanding;
    std::map<const DxfBlock*, int64_t> copyCounts;
};

// One entity read from a DXF file. The kinds derive from it and keep the values of their
// group codes as public fields; each kind's constructor reads the entity's pairs from the
// reader that stands on the pair after the type name, and leaves it on the next code-0 pair.
// An entity keeps a pointer to its reader and must not outlive it. Failures of the kinds'
// constructors are "Error_parsing_file" with "Line_number" (file "dxfreader").
class TVGEOM_API DxfEntity {
public:
    DxfEntity(const DxfEntity&) = delete;
    DxfEntity& operator=(const DxfEntity&) = delete;
    virtual ~DxfEntity() = 0;

    // Converts the entity into map's list of its layer when that layer is selected; otherwise
    // nothing happens and the entity is not counted.
    virtual void addToLayer(DxfRunner& runner, DxfLayerGeomsMap& map);
    // Appends the entity's 2-D objects to list, then reports progress (which throws
    // "DXF_import_cancelled", a qnbase::CancelException, on a cancelled run). Kernel failures
    // pass on; an extrusion direction other than +z or -z within the repair tolerance throws
    // "Only_dxf_files_describing_2d_geometries_can_be_imported".
    virtual void convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) = 0;
    // Checks the extrusion direction and, for -z, mirrors list[first, end) in x.
    virtual void applyExtrusion(std::vector<std::shared_ptr<Geom>>& list, size_t first, size_t end);

    // Counts the entity once per conversion, checks for a cancel and advances the progress.
    void reportProgress(DxfRunner& runner);

    // Sets layer and registers the name with the reader (kept in order of first appearance).
    void setLayer(const std::string& name);
    // Groups 210, 220, 230 set the extrusion direction; every other code is passed over.
    void readCommonCode(int code, const std::string& text);

    DxfReader* reader;
    std::string layer;
    double extrusionX = 0;
    double extrusionY = 0;
    double extrusionZ = 1;
    bool counted = false;

protected:
    explicit DxfEntity(DxfReader& owner) : reader(&owner) {}

    // The reader's current pair, and the step to the next one.
    int code() const;
    const std::string& text() const;
    void next();
    // The current value as a number; "Error_parsing_file" when none can be read.
    double number() const;
    int integer() const;
    // The current conversion's tolerances and coercion mode.
    double gtol() const;
    double repairtol() const;
    int coercionMode() const;
    // Records the current value as a z coordinate.
    void checkZ() const;
    [[noreturn]] void fail() const;

    // A group code and the number it sets.
    struct NumberField {
        int code;
        double* target;
    };
    // Reads the entity's pairs up to the next entity for a kind whose groups are all numbers:
    // the layer and every field are required (a missing one fails), the z codes are checked,
    // every other code is read as a common one.
    void readNumberFields(std::initializer_list<NumberField> fields, std::initializer_list<int> zCodes);
};

// A block definition of the BLOCKS section: its name (blanks around it removed), base point
// and entities in file order.
struct TVGEOM_API DxfBlock {
    std::string name;
    double baseX = 0;
    double baseY = 0;
    std::vector<std::shared_ptr<DxfEntity>> entities;
};

class TVGEOM_API DxfArc : public DxfEntity {
public:
    explicit DxfArc(DxfReader& owner);
    ~DxfArc() override;
    void convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) override;
    double centerX = 0;
    double centerY = 0;
    double radius = 0;
    double startAngle = 0; // degrees
    double endAngle = 0;   // degrees
};

class TVGEOM_API DxfCircle : public DxfEntity {
public:
    explicit DxfCircle(DxfReader& owner);
    ~DxfCircle() override;
    void convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) override;
    double centerX = 0;
    double centerY = 0;
    double radius = 0;
};

class TVGEOM_API DxfEllipse : public DxfEntity {
public:
    explicit DxfEllipse(DxfReader& owner);
    ~DxfEllipse() override;
    void convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) override;
    double centerX = 0;
    double centerY = 0;
    double ratio = 0; // minor to major axis
    double startParam = 0;
    double endParam = 0;
    double majorX = 0; // end point of the major axis relative to the centre
    double majorY = 0;
};

class TVGEOM_API DxfInsert : public DxfEntity {
public:
    explicit DxfInsert(DxfReader& owner);
    ~DxfInsert() override;
    // Expands the block into the selected layers: every object of the block, moved by minus the
    // block's base point, scaled, rotated and copied column by column, row within column.
    void addToLayer(DxfRunner& runner, DxfLayerGeomsMap& map) override;
    // Never reached: "Internal_geometry_error".
    void convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) override;
    double x = 0;
    double y = 0;
    double xScale = 1;
    double yScale = 1;
    double rotation = 0; // degrees
    int columnCount = 1;
    int rowCount = 1;
    double columnSpacing = 0;
    double rowSpacing = 0;
    std::string blockName; // the value without blanks around it
};

class TVGEOM_API DxfLine : public DxfEntity {
public:
    explicit DxfLine(DxfReader& owner);
    ~DxfLine() override;
    void convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) override;
    double startX = 0;
    double endX = 0;
    double startY = 0;
    double endY = 0;
};

// The vertices in order; bulges holds at least one value per vertex (0 where none was given).
class TVGEOM_API DxfLWPolyLine : public DxfEntity {
public:
    explicit DxfLWPolyLine(DxfReader& owner);
    ~DxfLWPolyLine() override;
    void convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) override;
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<double> bulges;
    int flags = 0;
};

class TVGEOM_API DxfPoint : public DxfEntity {
public:
    explicit DxfPoint(DxfReader& owner);
    ~DxfPoint() override;
    void convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) override;
    double x = 0;
    double y = 0;
};

// The vertices of the VERTEX records up to SEQEND, one bulge each; spline frame control
// points of a spline-fit polyline are left out. The reader is left on the SEQEND pair.
class TVGEOM_API DxfPolyLine : public DxfEntity {
public:
    explicit DxfPolyLine(DxfReader& owner);
    ~DxfPolyLine() override;
    void convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) override;
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<double> bulges;
    int flags = 0;

private:
    void readVertex();
};

// The four corners in the order of groups 10 to 13 (x) and 20 to 23 (y).
class TVGEOM_API DxfSolid : public DxfEntity {
public:
    explicit DxfSolid(DxfReader& owner);
    ~DxfSolid() override;
    void convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) override;
    double xs[4] = {0, 0, 0, 0};
    double ys[4] = {0, 0, 0, 0};
};

// A degree of at least 1, one weight per control point (1 when none was given) and
// control points + degree + 1 knots.
class TVGEOM_API DxfSpline : public DxfEntity {
public:
    explicit DxfSpline(DxfReader& owner);
    ~DxfSpline() override;
    void convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) override;
    int degree = 0;
    std::vector<double> controlX;
    std::vector<double> controlY;
    std::vector<double> knots;
    std::vector<double> weights;
};

// Reads a text DXF file whole on construction: the entities of the first ENTITIES section,
// the block definitions of a BLOCKS section before it, the layer names that entities name
// (group 8), the z range of the coordinates and the names of the entity types it does not
// interpret. Other sections are passed over pair by pair. The file stays open until the
// reader goes. Movable, not copyable; one thread at a time. Failures are qnbase::Exception of
// file "dxfreader": "Cannot_open_file" (detail: the path) for an empty path or a file that
// cannot be opened, "Error_parsing_file" with the int parameter "Line_number" for malformed
// text.
class TVGEOM_API DxfReader {
public:
    explicit DxfReader(const std::u16string& path);
    DxfReader(DxfReader&& other) noexcept;
    DxfReader& operator=(DxfReader&& other) noexcept;
    DxfReader(const DxfReader&) = delete;
    DxfReader& operator=(const DxfReader&) = delete;
    ~DxfReader();

    // Converts the entities of the selected layers into 2-D objects, one list per layer
    // composed by "coercion" ("solid", "curve", "off"; "surface" as "curve"); options are
    // those of qngeom::GeomMeshImport::checkGeomImport for two dimensions, with "layers" a
    // vector of names or of numbers from 1 in order of appearance. Throws
    // "Invalid_layer_specification", "DXF_import_cancelled" (a qnbase::CancelException),
    // "DXF_import_too_large" (int "Objects") when the INSERTs ask for more than 10^7 objects,
    // "No_geometry_was_imported" (the warnings as further messages) when nothing was made
    // but warnings were raised, and the entities' failures.
    void convertToGeoms(qnbase::Prop& options, qnutil::RunInfo& runInfo);
    // The objects of the last conversion, layer by layer in layer-name order.
    const std::vector<std::shared_ptr<Geom>>& getGeoms() const { return geoms_; }
    // Stores the warnings of the last conversion under "warnings".
    void getWarnings(qnbase::Prop& result) const;
    // Records text once per reader (at most 30 distinct texts) and logs it.
    void addWarning(const std::string& text, DxfRunner& runner);

    int getLayerCount() const;
    // Stores the layer names in order of first appearance under "layers" and checks them.
    void getLayers(qnbase::Prop& result) const;

    const std::vector<DxfBlock>& getBlocks() const { return blocks_; }
    const std::vector<std::shared_ptr<DxfEntity>>& getEntities() const { return entities_; }
    // The type names met that the reader does not interpret, upper-cased, in byte order.
    const std::set<std::string>& getUnsupportedTypes() const { return unsupportedTypes_; }
    // The smallest and largest z value read (+inf and -inf when none was).
    double getMinZ() const { return minZ_; }
    double getMaxZ() const { return maxZ_; }

private:
    friend class DxfEntity;
    friend class DxfInsert;

    // Converts the named block's entities into map, moved by minus its base point; an
    // undefined name does nothing.
    void expandBlock(const std::string& name, DxfRunner& runner, DxfLayerGeomsMap& map);
    void expandEntities(const std::vector<std::shared_ptr<DxfEntity>>& list, DxfRunner& runner,
                        DxfLayerGeomsMap& map);
    // The first block of that name, or null.
    const DxfBlock* findBlock(const std::string& name) const;
    // The objects an INSERT of block expands to at most (nested, saturating).
    int64_t countCopies(const DxfBlock& block, DxfRunner& runner, int depth) const;
    // The layer composition of list into geoms_ (coercion solid or curve).
    void composeLayer(const std::string& name, std::vector<std::shared_ptr<Geom>>& list, DxfRunner& runner,
                      double progress, double step);

    class Lines;

    void read();
    // Points the entities at this reader, after a move.
    void adoptEntities();
    void readBlocks();
    void readCodeValuePair();
    bool pairEquals(int code, const char* text) const;
    bool readEntity(std::vector<std::shared_ptr<DxfEntity>>& list);
    void addLayer(const std::string& name);
    void checkZ(const std::string& text);
    [[noreturn]] void throwCorruptFile() const;

    std::ifstream stream_;
    std::unique_ptr<Lines> lines_;
    int lineNumber_ = 0;
    int groupCode_ = 0;
    std::string value_;
    std::vector<DxfBlock> blocks_;
    std::vector<std::shared_ptr<DxfEntity>> entities_;
    std::set<std::string> layerSet_;
    std::vector<std::string> layerNames_;
    double minZ_;
    double maxZ_;
    double gtol_ = 0;
    double repairtol_ = 0;
    std::vector<std::shared_ptr<Geom>> geoms_;
    int coercionMode_ = 1;
    int processedEntities_ = 0;
    std::vector<std::string> warnings_;
    std::set<std::string> unsupportedTypes_;
    std::set<std::string> issuedWarnings_;
};

}  // namespace qngeom
