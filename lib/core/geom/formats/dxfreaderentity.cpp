// The entity kinds of the DXF reader: each one's group codes, z codes and required codes, the
// vertices of POLYLINE, and the codes common to all kinds.
#include "dxfreader.h"

#include <algorithm>

#include "dxfreaderfail.h"

namespace qngeom {

// Each entity constructor reads its own pairs straight from the shared reader, starting just after
// the type pair and stopping on the next code 0 pair, which belongs to whatever follows.
// DxfPolyLine differs: it reads through its VERTEX records and stops on SEQEND. Codes that a kind
// does not handle itself go to readCommonCode, and missing required codes or unequal list lengths
// end in the reader's corrupt file exception.
DxfEntity::~DxfEntity() = default;

int DxfEntity::code() const { return reader->groupCode_; }

// Refers to the reader's own buffer, so the text changes with the next call of next(); copy what
// must last longer.
const std::string& DxfEntity::text() const { return reader->value_; }

void DxfEntity::next() { reader->readCodeValuePair(); }

// Throws on text that does not parse, so the initial 0 never reaches a caller.
double DxfEntity::number() const {
    double v = 0;
    if (!dxfreader::parseDouble(reader->value_, v)) reader->throwCorruptFile();
    return v;
}

int DxfEntity::integer() const {
    int v = 0;
    if (!dxfreader::parseInt(reader->value_, v)) reader->throwCorruptFile();
    return v;
}

void DxfEntity::checkZ() const { reader->checkZ(reader->value_); }

void DxfEntity::fail() const { reader->throwCorruptFile(); }

// Also registers the name with the reader, so layers used only inside blocks are listed too.
void DxfEntity::setLayer(const std::string& name) {
    layer = name;
    reader->addLayer(name);
}

// Stores the extrusion direction from codes 210, 220 and 230. Any other code gives a null field
// and is ignored, which lets entities carry pairs this reader has no use for.
void DxfEntity::readCommonCode(int c, const std::string& value) {
    double* field = c == 210 ? &extrusionX : c == 220 ? &extrusionY : c == 230 ? &extrusionZ : nullptr;
    if (field && !dxfreader::parseDouble(value, *field)) reader->throwCorruptFile();
}

// Each kind marks the codes it met in a bit set: bit 0 is the layer, the others the kind's own.
namespace {

constexpr unsigned c_layer = 1;

}  // namespace

// Reads a kind whose codes are all single numbers. Every listed field and the layer are required,
// while zCodes are optional and only widen the reader's z range. A repeated code overwrites the
// earlier value.
void DxfEntity::readNumberFields(std::initializer_list<NumberField> fields, std::initializer_list<int> zCodes) {
    // One bit for each field plus the layer bit: three fields give (2 << 3) - 1 = 15, that is bits
    // 0 to 3.
    const unsigned all = (2u << fields.size()) - 1;
    unsigned seen = 0;
    for (; code() != 0; next()) {
        const int c = code();
        if (c == 8) {
            setLayer(text());
            seen |= c_layer;
            continue;
        }
        // Bit 0 is the layer, so the first field starts at 2 and the bit moves along with the
        // list.
        unsigned bit = 2;
        bool matched = false;
        for (const NumberField& f : fields) {
            if (f.code == c) {
                *f.target = number();
                seen |= bit;
                matched = true;
                break;
            }
            bit <<= 1;
        }
        if (matched) continue;
        if (std::find(zCodes.begin(), zCodes.end(), c) != zCodes.end())
            checkZ();
        else
            readCommonCode(c, text());
    }
    // By now the next code 0 pair has been read, so the reported line is that of the following
    // item.
    if (seen != all) fail();
}

DxfArc::DxfArc(DxfReader& owner) : DxfEntity(owner) {
    readNumberFields({{10, &centerX}, {20, &centerY}, {40, &radius}, {50, &startAngle}, {51, &endAngle}}, {30});
}

DxfArc::~DxfArc() = default;

DxfCircle::DxfCircle(DxfReader& owner) : DxfEntity(owner) {
    readNumberFields({{10, &centerX}, {20, &centerY}, {40, &radius}}, {30});
}

DxfCircle::~DxfCircle() = default;

DxfEllipse::DxfEllipse(DxfReader& owner) : DxfEntity(owner) {
    readNumberFields({{10, &centerX}, {11, &majorX}, {20, &centerY}, {21, &majorY}, {40, &ratio}, {41, &startParam}, {42, &endParam}}, {30, 31});
}

DxfEllipse::~DxfEllipse() = default;

// Scales, rotation, counts and spacings are optional and keep their initial values when absent.
DxfInsert::DxfInsert(DxfReader& owner) : DxfEntity(owner) {
    unsigned seen = 0;
    for (; code() != 0; next()) {
        switch (code()) {
        case 8: setLayer(text()); seen |= c_layer; break;
        case 2: {
            // The whole name without the blanks around it; a blank name is malformed.
            const std::string& v = text();
            const size_t first = v.find_first_not_of(' ');
            if (first == std::string::npos) fail();
            blockName.assign(v, first, v.find_last_not_of(' ') - first + 1);
            seen |= 2;
            break;
        }
        case 10: x = number(); seen |= 4; break;
        case 20: y = number(); seen |= 8; break;
        case 41: xScale = number(); break;
        case 42: yScale = number(); break;
        case 50: rotation = number(); break;
        case 70: columnCount = integer(); break;
        case 71: rowCount = integer(); break;
        case 44: columnSpacing = number(); break;
        case 45: rowSpacing = number(); break;
        // The insertion point's z is passed over without a check and does not enter the z range.
        case 30: break;
        default: readCommonCode(code(), text());
        }
    }
    // Layer 1, block name 2, x 4 and y 8 add up to 15, so all four are required.
    if (seen != 15) fail();
}

DxfInsert::~DxfInsert() = default;

DxfLine::DxfLine(DxfReader& owner) : DxfEntity(owner) {
    readNumberFields({{10, &startX}, {11, &endX}, {20, &startY}, {21, &endY}}, {30, 31});
}

DxfLine::~DxfLine() = default;

// Vertices arrive as a flat run of codes with no record around each, so the lists are matched by
// position.
DxfLWPolyLine::DxfLWPolyLine(DxfReader& owner) : DxfEntity(owner) {
    bool hasLayer = false;
    for (; code() != 0; next()) {
        switch (code()) {
        case 8: setLayer(text()); hasLayer = true; break;
        case 10: xs.push_back(number()); break;
        case 20: ys.push_back(number()); break;
        case 42: {
            // A bulge belongs to the vertex begun last.
            const double b = number();
            const size_t begun = std::max(xs.size(), ys.size());
            // Earlier vertices without a bulge get 0 first. With three vertices begun and no bulge
            // yet, the list grows to two zeros and the new value lands at index 2, beside the
            // third vertex.
            if (bulges.size() + 1 < begun) bulges.resize(begun - 1, 0.0);
            bulges.push_back(b);
            break;
        }
        case 70: flags = integer(); break;
        case 30: checkZ(); break;
        default: readCommonCode(code(), text());
        }
    }
    // Vertices after the last bulge are straight as well.
    if (bulges.size() < xs.size()) bulges.resize(xs.size(), 0.0);
    if (!hasLayer || xs.empty() || xs.size() != ys.size()) fail();
}

DxfLWPolyLine::~DxfLWPolyLine() = default;

DxfPoint::DxfPoint(DxfReader& owner) : DxfEntity(owner) {
    unsigned seen = 0;
    for (; code() != 0; next()) {
        switch (code()) {
        case 8: setLayer(text()); seen |= c_layer; break;
        case 10: x = number(); seen |= 2; break;
        case 20: y = number(); seen |= 4; break;
        case 30: checkZ(); break;
        default: readCommonCode(code(), text());
        }
    }
    // Layer 1, x 2 and y 4 make 7; z stays optional.
    if (seen != 7) fail();
}

DxfPoint::~DxfPoint() = default;

// A code 0 pair does not end this loop unless it is SEQEND, since the vertices are records of
// their own. The polyline's own codes 10, 20 and 30 fall through to readCommonCode and are
// ignored, so they never become a vertex.
DxfPolyLine::DxfPolyLine(DxfReader& owner) : DxfEntity(owner) {
    bool hasLayer = false;
    while (!(code() == 0 && text() == "SEQEND")) {
        if (code() == 0 && text() == "VERTEX") {
            readVertex();
            // readVertex already stands on the next code 0 pair; calling next() here would skip a
            // vertex or SEQEND.
            continue;
        }
        if (code() == 8) {
            setLayer(text());
            hasLayer = true;
        } else if (code() == 70) {
            flags = integer();
        } else {
            readCommonCode(code(), text());
        }
        next();
    }
    if (!hasLayer) fail();
}

DxfPolyLine::~DxfPolyLine() = default;

void DxfPolyLine::readVertex() {
    // The length each list must have after this vertex: with two vertices stored, n is 3. A
    // missing or repeated coordinate makes a list shorter or longer than that and is refused
    // below.
    const size_t n = xs.size() + 1;
    int vertexFlags = 0;
    for (next(); code() != 0; next()) {
        switch (code()) {
        case 10: xs.push_back(number()); break;
        case 20: ys.push_back(number()); break;
        case 42: bulges.push_back(number()); break;
        case 30: checkZ(); break;
        case 70: vertexFlags = integer(); break;
        default: break;
        }
    }
    if (bulges.size() < n) bulges.push_back(0.0);
    if (xs.size() != n || ys.size() != n || bulges.size() != n) fail();
    // A spline frame control point of a spline-fit polyline is no vertex of its outline.
    if ((vertexFlags & 16) && (flags & 4)) {
        xs.pop_back();
        ys.pop_back();
        bulges.pop_back();
    }
}

// All four corners are required. The last digit of the code is the corner index: code 12 sets
// xs[2] and bit 2 << 2 = 8, code 21 sets ys[1] and bit 32 << 1 = 64.
DxfSolid::DxfSolid(DxfReader& owner) : DxfEntity(owner) {
    unsigned seen = 0;
    for (; code() != 0; next()) {
        const int c = code();
        if (c == 8) {
            setLayer(text());
            seen |= c_layer;
        } else if (c >= 10 && c <= 13) {
            xs[c - 10] = number();
            seen |= 2u << (c - 10);
        } else if (c >= 20 && c <= 23) {
            ys[c - 20] = number();
            seen |= 32u << (c - 20);
        } else if (c >= 30 && c <= 33) {
            checkZ();
        } else {
            readCommonCode(c, text());
        }
    }
    // Bit 0 for the layer, bits 1 to 4 for x and bits 5 to 8 for y make 511.
    if (seen != 511) fail();
}

DxfSolid::~DxfSolid() = default;

DxfSpline::DxfSpline(DxfReader& owner) : DxfEntity(owner) {
    bool hasLayer = false;
    bool hasDegree = false;
    bool hasWeights = false;
    for (; code() != 0; next()) {
        switch (code()) {
        case 8: setLayer(text()); hasLayer = true; break;
        case 71: degree = integer(); hasDegree = true; break;
        case 10: controlX.push_back(number()); break;
        case 20: controlY.push_back(number()); break;
        case 40: knots.push_back(number()); break;
        case 41: weights.push_back(number()); hasWeights = true; break;
        case 30: checkZ(); break;
        default: readCommonCode(code(), text());
        }
    }
    // Without weights each control point counts equally; if any weight is given, there must be one
    // for every point.
    if (!hasWeights) weights.assign(controlX.size(), 1.0);
    // A degree below 1 would leave no valid knot count.
    if (!hasLayer || !hasDegree || degree < 1 || controlX.empty()) fail();
    const size_t n = controlX.size();
    // A B-spline needs n + degree + 1 knots: four control points of degree 3 take 8. The cast
    // relies on the check above having refused negative degrees.
    if (controlY.size() != n || weights.size() != n || knots.size() != n + static_cast<size_t>(degree) + 1) fail();
}

DxfSpline::~DxfSpline() = default;

}  // namespace qngeom
