// DxfWriter: 2-D parts written as a DXF file of version AC1012, and the collector of the
// straight pieces that their curves hand back.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tvgeom_export.h"

class Geom;

// A value type holding the straight segments (x1, y1, x2, y2) that curves hand to it while a
// file is written; copies duplicate them, a move takes them over and leaves the source empty.
//
// write checks every geometry before the file opens, so that a refused list writes nothing:
// an empty pointer "Internal_geometry_error" naming its position, a space dimension other than
// 2 "Only_2D_geometries_can_be_exported_as_DXF_files", a 2-D geometry that is not a part the
// part cast's own failure, an edge without curve "Internal_geometry_error" ("Edge without
// curve"), a curve that is no TavrelCurve2 "Unsupported_operation_on_this_type_of_manifold".
// A file that cannot be created throws "Cannot_create_DXF_file_X#" followed by the name in
// UTF-8. A curve whose exportDxf2D fails leaves the file written so far on disk. Failures
// name the source "dxfwriter", the curves' their own.
//
// The file: a fixed template around the drawing extents, the handle seed and the ENTITIES
// section, lines ending with LF, numbers in the classic locale whatever the process locale.
// Per geometry, in list order: a POINT for every vertex that no edge uses, then the records
// each edge's curve writes for itself, then LWPOLYLINEs of the straight pieces joined end to
// start. Handles are decimal from 30, one per POINT, per edge and per LWPOLYLINE.
class TVGEOM_API DxfWriter {
public:
    DxfWriter();
    DxfWriter(const DxfWriter& other);
    DxfWriter(DxfWriter&& other) noexcept;
    DxfWriter& operator=(const DxfWriter& other);
    DxfWriter& operator=(DxfWriter&& other) noexcept;
    ~DxfWriter();

    // Appends the segment from (x1, y1) to (x2, y2).
    void addLineSegment(double x1, double y1, double x2, double y2);

    // Writes geoms (2-D parts) to the file name; see the class comment for the failures.
    static void write(const std::vector<std::shared_ptr<Geom>>& geoms, const std::u16string& name);

    // One group: the code right-aligned in three characters on its line, the value on the
    // next; an int in plain decimal, a double as "%.15g" prints it in the classic locale, a
    // text as given.
    static void writeGroup(std::ostream& os, int code, int value);
    static void writeGroup(std::ostream& os, int code, double value);
    static void writeGroup(std::ostream& os, int code, std::string_view value);
    static void writeGroup(std::ostream& os, int code, const char* value) {
        writeGroup(os, code, std::string_view(value));
    }
    static void writeGroup(std::ostream& os, int code, const std::string& value) {
        writeGroup(os, code, std::string_view(value));
    }

private:
    struct Segment {
        double x1, y1, x2, y2;
    };

    // The segments as LWPOLYLINEs, one handle each (see the chaining in dxfwriter.cpp).
    void writePolylines(std::ostream& os, int& handle) const;

    std::vector<Segment> segments_;
};
