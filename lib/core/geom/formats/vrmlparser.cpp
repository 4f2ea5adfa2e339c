// readVrmlFile: the VRML 1.0 scanner, a parser with its node stack on the heap, and the walk of
// the parsed scene that collects world-space points and face indices.
#include "vrmlparser.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qngeom {

namespace {

// Why a parse stops; every one fails the call.
struct ParseFailure {};

// Unwinds to readVrmlFile, which turns it into the return value 0. Being noreturn lets functions
// such as number() end on it without a return.
[[noreturn]] void failParse() { throw ParseFailure(); }

// Limit on nodes open at once: with 1000 on the stack, the next opening brace fails the parse.
constexpr int c_maxDepth = 1000;

// The order is shared with c_nodeNames: the scanner gives the name at position i the kind i, and
// nodeRules() is indexed by the same number. The two parsed forms lie past NodeKindCount and must
// not index those tables.
enum NodeKind {
    AsciiText, Cone, Coordinate3, Cube, Cylinder, DirectionalLight, FontStyle, Group, IndexedFaceSet,
    IndexedLineSet, Info, LOD, LevelOfDetail, Material, MaterialBinding, MatrixTransform, Normal, NormalBinding,
    OrthographicCamera, PerspectiveCamera, PointLight, PointSet, Rotation, Scale, Separator, ShapeHints, Sphere,
    SpotLight, Switch, Texture2, Texture2Transform, TextureCoordinate2, Transform, TransformSeparator, Translation,
    WWWAnchor, WWWInline, NodeKindCount,
    // Parsed forms without a keyword of their own.
    UseNode = 100,
    SkippedNode
};

const char* const c_nodeNames[NodeKindCount] = {
    "AsciiText", "Cone", "Coordinate3", "Cube", "Cylinder", "DirectionalLight", "FontStyle", "Group",
    "IndexedFaceSet", "IndexedLineSet", "Info", "LOD", "LevelOfDetail", "Material", "MaterialBinding",
    "MatrixTransform", "Normal", "NormalBinding", "OrthographicCamera", "PerspectiveCamera", "PointLight",
    "PointSet", "Rotation", "Scale", "Separator", "ShapeHints", "Sphere", "SpotLight", "Switch", "Texture2",
    "Texture2Transform", "TextureCoordinate2", "Transform", "TransformSeparator", "Translation", "WWWAnchor",
    "WWWInline"};

// A field token carries its position here, but field() goes back to the name to find the rule. One
// name may stand for different kinds of value: rotation is four numbers in Rotation and a single
// one in Texture2Transform.
const char* const c_fieldNames[] = {
    "parts", "bottomRadius", "height", "point", "width", "depth", "string", "spacing", "justification", "radius",
    "on", "intensity", "color", "direction", "size", "family", "style", "coordIndex", "materialIndex",
    "normalIndex", "textureCoordIndex", "range", "center", "screenArea", "ambientColor", "diffuseColor",
    "specularColor", "emissiveColor", "shininess", "transparency", "value", "matrix", "vector", "position",
    "orientation", "focalDistance", "heightAngle", "location", "startIndex", "numPoints", "rotation",
    "scaleFactor", "renderCulling", "vertexOrdering", "shapeType", "faceType", "creaseAngle", "dropOffRate",
    "cutOffAngle", "whichChild", "filename", "image", "wrapS", "wrapT", "scaleOrientation", "translation", "name",
    "description", "map", "bboxSize", "bboxCenter"};
constexpr int c_fieldCount = sizeof c_fieldNames / sizeof c_fieldNames[0];

// Keywords reach the parser as integer tokens whose value is the position here: LEFT is 0, TRUE is
// 7 and FALSE is 8. These numbers are neither truth values nor bit flags.
const char* const c_enumNames[] = {
    "LEFT", "CENTER", "RIGHT", "SIDES", "BOTTOM", "TOP", "ALL", "TRUE", "FALSE", "SERIF", "SANS", "TYPEWRITER",
    "NONE", "BOLD", "ITALIC", "DEFAULT", "OVERALL", "PER_PART", "PER_PART_INDEXED", "PER_FACE",
    "PER_FACE_INDEXED", "PER_VERTEX", "PER_VERTEX_INDEXED", "ON", "OFF", "AUTO", "UNKNOWN_ORDERING", "CLOCKWISE",
    "COUNTERCLOCKWISE", "UNKNOWN_SHAPE_TYPE", "SOLID", "UNKNOWN_FACE_TYPE", "CONVEX", "REPEAT", "CLAMP"};

// Value kinds of fields.
enum ValueKind { SFFloat, MFFloat, SFVec2f, MFVec2f, SFVec3f, MFVec3f, SFColor, MFColor, SFRotation, SFMatrix,
                 SFLong, MFLong, SFBool, SFEnum, SFBitMask, SFImage, SFString, MFString };

struct FieldRule {
    const char* name;
    ValueKind kind;
};

struct NodeRules {
    std::vector<FieldRule> fields;
    bool children = false;
    // At most one field entry (Coordinate3, Info, LevelOfDetail).
    bool oneField = false;
    // No field declaration (Group).
    bool noDeclaration = false;
};

// The grammar as a table indexed by NodeKind. A field missing from a node's list makes the parse
// fail, so even fields whose values are thrown away must be listed, and with the right kind, or
// the tokens after them would be misread.
std::vector<NodeRules> makeNodeRules() {
    std::vector<NodeRules> s(NodeKindCount);
    s[AsciiText].fields = {{"string", MFString}, {"spacing", SFFloat}, {"justification", SFEnum}, {"width", MFFloat}};
    s[Cone].fields = {{"parts", SFBitMask}, {"bottomRadius", SFFloat}, {"height", SFFloat}};
    s[Coordinate3].fields = {{"point", MFVec3f}};
    s[Coordinate3].oneField = true;
    s[Cube].fields = {{"width", SFFloat}, {"height", SFFloat}, {"depth", SFFloat}};
    s[Cylinder].fields = {{"parts", SFBitMask}, {"radius", SFFloat}, {"height", SFFloat}};
    s[DirectionalLight].fields = {{"on", SFBool}, {"intensity", SFFloat}, {"color", SFColor}, {"direction", SFVec3f}};
    s[FontStyle].fields = {{"size", SFFloat}, {"family", SFEnum}, {"style", SFBitMask}};
    s[Group].children = true;
    s[Group].noDeclaration = true;
    s[IndexedFaceSet].fields = {{"coordIndex", MFLong}, {"materialIndex", MFLong}, {"normalIndex", MFLong},
                                {"textureCoordIndex", MFLong}};
    // Copies the list assigned just above, so the two statements must stay in this order.
    s[IndexedLineSet].fields = s[IndexedFaceSet].fields;
    s[Info].fields = {{"string", SFString}};
    s[Info].oneField = true;
    s[LOD].fields = {{"range", MFFloat}, {"center", SFVec3f}};
    s[LOD].children = true;
    s[LevelOfDetail].fields = {{"screenArea", MFFloat}};
    s[LevelOfDetail].oneField = true;
    s[LevelOfDetail].children = true;
    s[Material].fields = {{"ambientColor", MFColor}, {"diffuseColor", MFColor}, {"specularColor", MFColor},
                          {"emissiveColor", MFColor}, {"shininess", MFFloat}, {"transparency", MFFloat}};
    s[MaterialBinding].fields = {{"value", SFEnum}};
    s[NormalBinding].fields = {{"value", SFEnum}};
    s[MatrixTransform].fields = {{"matrix", SFMatrix}};
    s[Normal].fields = {{"vector", MFVec3f}};
    s[OrthographicCamera].fields = {{"position", SFVec3f}, {"orientation", SFRotation}, {"focalDistance", SFFloat},
                                    {"height", SFFloat}};
    s[PerspectiveCamera].fields = {{"position", SFVec3f}, {"orientation", SFRotation}, {"focalDistance", SFFloat},
                                   {"heightAngle", SFFloat}};
    s[PointLight].fields = {{"on", SFBool}, {"intensity", SFFloat}, {"color", SFColor}, {"location", SFVec3f}};
    s[PointSet].fields = {{"startIndex", SFLong}, {"numPoints", SFLong}};
    s[Rotation].fields = {{"rotation", SFRotation}};
    s[Scale].fields = {{"scaleFactor", SFVec3f}};
    s[Separator].fields = {{"renderCulling", SFEnum}};
    s[Separator].children = true;
    s[ShapeHints].fields = {{"vertexOrdering", SFEnum}, {"shapeType", SFEnum}, {"faceType", SFEnum},
                            {"creaseAngle", SFFloat}};
    s[Sphere].fields = {{"radius", SFFloat}};
    s[SpotLight].fields = {{"on", SFBool},          {"intensity", SFFloat},   {"color", SFColor},
                           {"location", SFVec3f},   {"direction", SFVec3f},   {"dropOffRate", SFFloat},
                           {"cutOffAngle", SFFloat}};
    s[Switch].fields = {{"whichChild", SFLong}};
    s[Switch].children = true;
    s[Texture2].fields = {{"filename", SFString}, {"image", SFImage}, {"wrapS", SFEnum}, {"wrapT", SFEnum}};
    s[Texture2Transform].fields = {{"translation", SFVec2f}, {"rotation", SFFloat}, {"scaleFactor", SFVec2f},
                                   {"center", SFVec2f}};
    s[TextureCoordinate2].fields = {{"point", MFVec2f}};
    s[Transform].fields = {{"translation", SFVec3f}, {"rotation", SFRotation}, {"scaleFactor", SFVec3f},
                           {"scaleOrientation", SFRotation}, {"center", SFVec3f}};
    s[TransformSeparator].children = true;
    s[Translation].fields = {{"translation", SFVec3f}};
    s[WWWAnchor].fields = {{"name", SFString}, {"description", SFString}, {"map", SFEnum}};
    s[WWWAnchor].children = true;
    s[WWWInline].fields = {{"name", SFString}, {"bboxSize", SFVec3f}, {"bboxCenter", SFVec3f}};
    return s;
}

const std::vector<NodeRules>& nodeRules() {
    static const std::vector<NodeRules> s = makeNodeRules();
    return s;
}

// End also stands for input that breaks off inside a string, a field declaration or an unknown
// node; within an open node parse() rejects it, at the top level it ends the file.
enum class Tok { End, Int, Real, String, Name, Def, Use, Node, Field, Declaration, Skipped, Char };

struct Token {
    Tok type = Tok::End;
    int id = 0;             // node kind, field index or character
    int64_t ival = 0;       // integers, saturated
    bool intRange = true;   // the integer fits an int
    double rval = 0;        // reals
    std::string_view text;  // names
};

// With this locale strtod_l reads the point as decimal separator whatever locale the process has
// set.
const locale_t& cLocale() {
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isSingle(char c) {
    return c == ',' || c == '{' || c == '}' || c == '[' || c == ']' || c == '|' || c == '(' || c == ')';
}

// The longest-match tokenizer over the whole file.
class Scanner {
public:
    // The map's keys are views of the string literals above, and s_ is a view of the caller's
    // data, which must outlive the scanner.
    explicit Scanner(std::string_view data) : s_(data) {
        for (int i = 0; i < NodeKindCount; ++i) words_.emplace(c_nodeNames[i], std::make_pair(Tok::Node, i));
        for (int i = 0; i < c_fieldCount; ++i) words_.emplace(c_fieldNames[i], std::make_pair(Tok::Field, i));
        int e = 0;
        for (const char* name : c_enumNames) words_.emplace(name, std::make_pair(Tok::Int, e++));
    }

    Token next() {
        if (peeked_) {
            peeked_ = false;
            return peek_;
        }
        return scan();
    }
    // The reference points to the single look-ahead slot, which a later peek() overwrites; callers
    // read it before they move on.
    const Token& peek() {
        if (!peeked_) {
            peek_ = scan();
            peeked_ = true;
        }
        return peek_;
    }

private:
    Token scan() {
        // Name mode lasts for one token: DEF or USE sets it, and it is cleared here before the
        // scan, so keywords count again after the name.
        const bool nameMode = nameMode_;
        nameMode_ = false;
        for (;;) {
            if (p_ >= s_.size()) return Token{};
            const char c = s_[p_];
            if (c == '#') {
                while (p_ < s_.size() && s_[p_] != '\n') ++p_;
                continue;
            }
            if (c == '"') return scanString();
            if (nameMode) {
                if (isBlank(c)) {
                    ++p_;
                    continue;
                }
                if (c == '{' || c == '}') return single(c);
                // A name may be a keyword or hold odd characters, but it can't begin with a digit.
                // A digit gives a number token, which startNode() rejects.
                if (!isDigit(c) && c != '\'' && c != '\\') {
                    size_t e = p_ + 1;
                    while (e < s_.size() && !isBlank(s_[e]) && s_[e] != '"' && s_[e] != '\'' && s_[e] != '\\' &&
                           s_[e] != '{' && s_[e] != '}')
                        ++e;
                    Token number;
                    size_t numberEnd = p_;
                    // Here a name and a number can both match, and the longer wins, the number on
                    // a tie: -5a is a name, since the number ends after two of three characters,
                    // while -5 is a number. For other first characters numberEnd stays at p_ and
                    // the name is taken.
                    if (c == '-' || c == '.') numberEnd = scanNumber(number, false);
                    if (numberEnd < e || numberEnd == p_) {
                        Token t;
                        t.type = Tok::Name;
                        t.text = s_.substr(p_, e - p_);
                        p_ = e;
                        return t;
                    }
                }
                if (isDigit(c) || c == '-' || c == '.') {
                    Token t;
                    p_ = scanNumber(t, true);
                    return t;
                }
                ++p_;
                continue;
            }
            if (isBlank(c)) {
                ++p_;
                continue;
            }
            if (isSingle(c)) return single(c);
            if (isLetter(c)) return scanWord();
            if (isDigit(c) || c == '-' || c == '.') {
                Token t;
                p_ = scanNumber(t, true);
                return t;
            }
            // Other punctuation (a plus sign among them), control and non-ASCII bytes.
            ++p_;
        }
    }

    Token single(char c) {
        ++p_;
        Token t;
        t.type = Tok::Char;
        t.id = c;
        return t;
    }

    // The text is not kept, only the fact that a string stood here. A quote right after a
    // backslash does not close it.
    Token scanString() {
        size_t e = p_ + 1;
        while (e < s_.size() && !(s_[e] == '"' && s_[e - 1] != '\\')) ++e;
        if (e >= s_.size()) {
            p_ = s_.size();
            return Token{};
        }
        p_ = e + 1;
        Token t;
        t.type = Tok::String;
        return t;
    }

    Token scanWord() {
        size_t e = p_ + 1;
        while (e < s_.size() && (isLetter(s_[e]) || isDigit(s_[e]))) ++e;
        const std::string_view word = s_.substr(p_, e - p_);
        p_ = e;
        Token t;
        // Tested before the table, as the next token must be scanned as a name even if it spells a
        // keyword, as in DEF Cube Cube { }.
        if (word == "DEF" || word == "USE") {
            t.type = word == "DEF" ? Tok::Def : Tok::Use;
            nameMode_ = true;
            return t;
        }
        const auto it = words_.find(word);
        if (it != words_.end()) {
            t.type = it->second.first;
            t.id = it->second.second;
            // For enum words this is the value that integer() and number() pick up.
            t.ival = t.id;
            return t;
        }
        if (word == "fields") {
            while (p_ < s_.size() && s_[p_] != ']') ++p_;
            if (p_ >= s_.size()) return Token{};
            ++p_;
            t.type = Tok::Declaration;
            return t;
        }
        // A node of a type not known here: up to the end of its line, or past its braces.
        int depth = 0;
        // Depth 0 means that no brace is open. Foo 1 2 ends with its line, Foo { Bar { } } after
        // the second closing brace. A brace must therefore open on the line of the word itself, or
        // the node ends before it.
        while (p_ < s_.size()) {
            const char c = s_[p_];
            if (c == '\n' && depth == 0) {
                ++p_;
                t.type = Tok::Skipped;
                return t;
            }
            if (c == '{') ++depth;
            if (c == '}') {
                // The closing brace of the enclosing node ends the line's text unconsumed.
                if (depth == 0) {
                    t.type = Tok::Skipped;
                    return t;
                }
                if (--depth == 0) {
                    ++p_;
                    t.type = Tok::Skipped;
                    return t;
                }
            }
            ++p_;
        }
        return Token{};
    }

    // Scans the longer of the integer forms and the real form at p_ (the integer on equal
    // lengths) into t; returns the end of the match.
    size_t scanNumber(Token& t, bool convert) const {
        const size_t b = p_;
        // Integer forms.
        size_t ie = b;
        int base = 10;
        // 0x1F is hexadecimal 31 and 017 octal 15. 08 matches only its 0 as an integer, so the
        // longer real form wins and gives 8.
        if (s_[b] == '0') {
            ie = b + 1;
            if (ie + 1 < s_.size() && s_[ie] == 'x' && std::isxdigit(static_cast<unsigned char>(s_[ie + 1]))) {
                ie += 1;
                while (ie < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[ie]))) ++ie;
                base = 16;
            } else if (ie < s_.size() && s_[ie] >= '1' && s_[ie] <= '7') {
                while (ie < s_.size() && s_[ie] >= '0' && s_[ie] <= '7') ++ie;
                base = 8;
            }
        } else {
            // A digit from 1 to 9 must follow the minus, so -0 and -017 have no integer form and
            // are read as reals.
            size_t q = b;
            if (s_[q] == '-') ++q;
            if (q < s_.size() && s_[q] >= '1' && s_[q] <= '9') {
                ie = q + 1;
                while (ie < s_.size() && isDigit(s_[ie])) ++ie;
            }
        }
        // The real form: every part optional.
        size_t re = b;
        // Records whether the mantissa has a digit: a lone minus or point still matches, and its
        // value is 0.
        bool digit = false;
        if (re < s_.size() && s_[re] == '-') ++re;
        while (re < s_.size() && isDigit(s_[re])) ++re, digit = true;
        if (re < s_.size() && s_[re] == '.') ++re;
        while (re < s_.size() && isDigit(s_[re])) ++re, digit = true;
        if (re < s_.size() && (s_[re] == 'e' || s_[re] == 'E')) {
            size_t x = re + 1;
            if (x < s_.size() && (s_[x] == '+' || s_[x] == '-')) ++x;
            // The exponent counts only with a digit in it: of 2em just the 2 is taken, and em is
            // scanned as a word.
            if (x < s_.size() && isDigit(s_[x])) {
                while (x < s_.size() && isDigit(s_[x])) ++x;
                re = x;
            }
        }
        // 12 is equally long in both forms and becomes an integer; 12.5 matches two characters
        // against four and becomes a real.
        if (ie > b && ie >= re) {
            if (convert) {
                t.type = Tok::Int;
                const bool negative = s_[b] == '-';
                const size_t from = base == 16 ? b + 2 : (negative ? b + 1 : b);
                uint64_t v = 0;
                bool over = false;
                for (size_t i = from; i < ie; ++i) {
                    const char c = s_[i];
                    const int d = isDigit(c) ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
                    // True just when v * base + d would pass the 64-bit maximum, tested without
                    // computing it. At 1844674407370955161 in base 10 a 5 still fits and a 6 does
                    // not. Once saturated, v meets this test for every further digit and stays
                    // put.
                    if (v > (std::numeric_limits<uint64_t>::max() - d) / base) {
                        over = true;
                        v = std::numeric_limits<uint64_t>::max();
                    } else if (!over) {
                        v = v * base + d;
                    }
                }
                // Capping at the signed maximum before the sign is applied keeps both casts in
                // range.
                constexpr uint64_t big = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
                t.ival = negative ? -static_cast<int64_t>(std::min(v, big)) : static_cast<int64_t>(std::min(v, big));
                // 3000000000 keeps its value in ival but clears intRange; coordIndex rejects it,
                // while number() and whichChild go by ival.
                t.intRange = !over && t.ival >= std::numeric_limits<int>::min() && t.ival <= std::numeric_limits<int>::max();
            }
            return ie;
        }
        if (convert) {
            t.type = Tok::Real;
            t.rval = 0;
            if (digit) {
                const char* first = s_.data() + b;
                const char* last = s_.data() + re;
                // Leaves rval untouched when the value is out of range: 1e999 goes on to strtod_l,
                // becomes infinity and, as a coordinate, is refused in field().
                const auto r = std::from_chars(first, last, t.rval);
                if (r.ec != std::errc() || r.ptr != last) {
                    // Overflow, underflow and forms read only in part: the C library's answer.
                    const std::string text(first, last);
                    t.rval = strtod_l(text.c_str(), nullptr, cLocale());
                }
            }
        }
        return re;
    }

    std::string_view s_;
    size_t p_ = 0;
    bool nameMode_ = false;
    bool peeked_ = false;
    Token peek_;
    std::unordered_map<std::string_view, std::pair<Tok, int>> words_;
};

using Mat = std::array<double, 16>;  // row-major, column vectors: p' = M p

Mat identity() {
    Mat m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

// The product a * b applies b to a point first. Skipping the zeros of a also keeps 0 times
// infinity from planting a NaN.
Mat mul(const Mat& a, const Mat& b) {
    Mat c{};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
            const double x = a[4 * r + k];
            if (x == 0) continue;
            for (int col = 0; col < 4; ++col) c[4 * r + col] += x * b[4 * k + col];
        }
    return c;
}

Mat translation(double x, double y, double z) {
    Mat m = identity();
    m[3] = x;
    m[7] = y;
    m[11] = z;
    return m;
}

Mat scaling(double x, double y, double z) {
    Mat m = identity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

// Turns by a radians around the axis (x, y, z), which need not have unit length. For a quarter
// turn around z, entry 1 is -1 and entry 4 is 1, so (1, 0, 0) goes to (0, 1, 0).
Mat rotation(double x, double y, double z, double a) {
    const double len = std::sqrt(x * x + y * y + z * z);
    // An axis without a usable direction, of length 0, infinite or NaN, means no rotation instead
    // of a matrix of NaNs. The negated test catches NaN as well.
    if (!(len > 0) || !std::isfinite(len)) return identity();
    x /= len;
    y /= len;
    z /= len;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double t = 1 - c;
    Mat m = identity();
    m[0] = t * x * x + c;
    m[1] = t * x * y - s * z;
    m[2] = t * x * z + s * y;
    m[4] = t * x * y + s * z;
    m[5] = t * y * y + c;
    m[6] = t * y * z - s * x;
    m[8] = t * x * z - s * y;
    m[9] = t * y * z + s * x;
    m[10] = t * z * z + c;
    return m;
}

// Nodes refer to each other by index into nodes_, as that vector moves its elements while it
// grows. The coordinate and index ranges are contiguous, since their nodes take no children that
// could write in between. A default node is a skipped one.
struct Node {
    int kind = SkippedNode;
    int target = -1;          // USE: the node the name was bound to
    int whichChild = -1;      // Switch
    int64_t coordFrom = 0;    // Coordinate3: floats in the parse's coordinate store
    int64_t coordCount = 0;
    int64_t indexFrom = 0;    // IndexedFaceSet: ints in the parse's index store
    int64_t indexCount = 0;
    bool hasMatrix = false;
    Mat matrix{};
    std::vector<int> children;
};

// parse() turns the file into the flat list nodes_ and must have succeeded before walk() reads it.
// The data has to outlive the parser, because the scanner and the open frames hold views of it.
class Parser {
public:
    explicit Parser(std::string_view data) : scan_(data), size_(data.size()) {}

    void parse();
    void walk(std::vector<double>& coords, std::vector<int>& indices);

private:
    void startNode(Token t);
    void field(int node, int field);
    void parseValue(ValueKind kind, std::vector<double>& numbers, std::vector<int64_t>& ints,
                    std::vector<bool>& inRange);
    double number();
    void integer(std::vector<int64_t>& ints, std::vector<bool>& inRange);
    template <class F>
    void multiple(F one);
    void finish(int node, std::vector<double>& values, int field);
    void addChild(int node);

    // State of a node whose closing brace is still to come. The flags enforce the order
    // declaration, fields, children.
    struct Frame {
        int node;
        bool sawField = false;
        bool sawChild = false;
        bool hasDef = false;
        bool sawDeclaration = false;
        std::string_view def;
    };

    Scanner scan_;
    size_t size_;
    std::vector<Node> nodes_;
    std::vector<int> top_;
    std::vector<Frame> stack_;
    std::unordered_map<std::string, int> names_;
    std::vector<float> coordStore_;
    std::vector<int> indexStore_;
    // The transform values of the node being parsed: translation, rotation, scale factor,
    // scale orientation, center; or the 16 matrix values.
    std::vector<double> pending_;
};

// For a node with braces this runs when it closes, with its own frame already popped, so the top
// frame is the parent. Siblings end up in file order.
void Parser::addChild(int node) {
    if (stack_.empty())
        top_.push_back(node);
    else
        nodes_[stack_.back().node].children.push_back(node);
}

// Each value is rounded through float: 16777217 comes back as 16777216. Integer tokens count as
// numbers too, hexadecimal and octal ones included.
double Parser::number() {
    const Token t = scan_.next();
    if (t.type == Tok::Int) return static_cast<double>(static_cast<float>(t.ival));
    if (t.type == Tok::Real) return static_cast<double>(static_cast<float>(t.rval));
    failParse();
}

void Parser::integer(std::vector<int64_t>& ints, std::vector<bool>& inRange) {
    const Token t = scan_.next();
    if (t.type != Tok::Int) failParse();
    ints.push_back(t.ival);
    inRange.push_back(t.intRange);
}

// Reads one bare value or a bracketed list by calling one() for each element. Elements need a
// comma between them, and a comma may also end the list: [1, 2,] gives two elements. An empty pair
// of brackets fails, because one() runs right after the opening one.
template <class F>
void Parser::multiple(F one) {
    const Token& p = scan_.peek();
    if (!(p.type == Tok::Char && p.id == '[')) {
        one();
        return;
    }
    scan_.next();
    for (;;) {
        one();
        const Token t = scan_.next();
        if (t.type == Tok::Char && t.id == ']') return;
        if (!(t.type == Tok::Char && t.id == ',')) failParse();
        const Token& q = scan_.peek();
        if (q.type == Tok::Char && q.id == ']') {
            scan_.next();
            return;
        }
    }
}

// Consumes the tokens of one field value. Numbers and integers are appended for field() to use,
// strings are only checked; kinds of no use to the geometry are read all the same to bring the
// scanner to the next field.
void Parser::parseValue(ValueKind kind, std::vector<double>& numbers, std::vector<int64_t>& ints,
                        std::vector<bool>& inRange) {
    // The returned function captures n by value, since the parameter is gone by the time it runs.
    auto numbersOf = [&](int n) {
        return [&, n] {
            for (int i = 0; i < n; ++i) numbers.push_back(number());
        };
    };
    auto string = [&] {
        if (scan_.next().type != Tok::String) failParse();
    };
    switch (kind) {
        case SFFloat: numbersOf(1)(); break;
        case MFFloat: multiple(numbersOf(1)); break;
        case SFVec2f: numbersOf(2)(); break;
        case MFVec2f: multiple(numbersOf(2)); break;
        case SFVec3f:
        case SFColor: numbersOf(3)(); break;
        case MFVec3f:
        case MFColor: multiple(numbersOf(3)); break;
        case SFRotation: numbersOf(4)(); break;
        case SFMatrix: numbersOf(16)(); break;
        case SFLong:
        case SFBool:
        case SFEnum: integer(ints, inRange); break;
        case MFLong: multiple([&] { integer(ints, inRange); }); break;
        // Either one flag or a list like (SIDES | TOP); the flags are pushed one by one, not
        // combined.
        case SFBitMask: {
            const Token& p = scan_.peek();
            if (!(p.type == Tok::Char && p.id == '(')) {
                integer(ints, inRange);
                break;
            }
            scan_.next();
            integer(ints, inRange);
            for (;;) {
                const Token t = scan_.next();
                if (t.type == Tok::Char && t.id == ')') break;
                if (!(t.type == Tok::Char && t.id == '|')) failParse();
                integer(ints, inRange);
            }
            break;
        }
        // Width, height and component count must come, then any run of integers is taken as
        // pixels. Its length is not compared with the size given; peeking leaves the first other
        // token for the caller.
        case SFImage:
            for (int i = 0; i < 3; ++i) integer(ints, inRange);
            while (scan_.peek().type == Tok::Int) {
                scan_.next();
            }
            break;
        case SFString: string(); break;
        case MFString: multiple(string); break;
    }
}

void Parser::field(int node, int fieldIndex) {
    Frame& f = stack_.back();
    const int kind = nodes_[node].kind;
    const NodeRules& rules = nodeRules()[kind];
    const char* name = c_fieldNames[fieldIndex];
    const FieldRule* rule = nullptr;
    for (const FieldRule& s : rules.fields)
        if (std::strcmp(s.name, name) == 0) rule = &s;
    // Refuses a field that the node's rules do not list, one that comes after a child, and a
    // second one where a single entry is allowed.
    if (!rule || f.sawChild || (rules.oneField && f.sawField)) failParse();
    f.sawField = true;
    std::vector<double> numbers;
    std::vector<int64_t> ints;
    std::vector<bool> inRange;
    parseValue(rule->kind, numbers, ints, inRange);
    Node& n = nodes_[node];
    const std::string_view fname = name;
    if (kind == Coordinate3) {
        for (const double v : numbers) {
            if (!std::isfinite(v)) failParse();
            coordStore_.push_back(static_cast<float>(v));
        }
        n.coordCount += static_cast<int64_t>(numbers.size());
    } else if (kind == IndexedFaceSet && fname == "coordIndex") {
        // Out-of-range indices fail instead of being cut to another vertex. A repeated coordIndex
        // extends the node's range, which still lies at the end of the store.
        for (size_t i = 0; i < ints.size(); ++i) {
            if (!inRange[i]) failParse();
            indexStore_.push_back(static_cast<int>(ints[i]));
        }
        n.indexCount += static_cast<int64_t>(ints.size());
    } else if (kind == Switch) {
        // The clamp stops a large value from wrapping to a valid child: 4294967296 would be cut to
        // 0. SFLong delivers exactly one integer, so ints[0] exists.
        n.whichChild = static_cast<int>(std::clamp<int64_t>(ints[0], std::numeric_limits<int>::min(),
                                                            std::numeric_limits<int>::max()));
    } else if (kind == Transform || kind == Translation || kind == Rotation || kind == Scale ||
               kind == MatrixTransform) {
        // pending_: translation 0-2, rotation 3-6, scale factor 7-9, scale orientation 10-13,
        // center 14-16; a matrix is 17-32.
        int at = -1;
        if (fname == "translation") at = 0;
        if (fname == "rotation") at = 3;
        if (fname == "scaleFactor") at = 7;
        if (fname == "scaleOrientation") at = 10;
        if (fname == "center") at = 14;
        if (fname == "matrix") at = 17;
        // The rules admit just these six names for the transform kinds, so at has been set.
        // scaleFactor 2 2 1 fills entries 7 to 9; a repeated field overwrites.
        for (size_t i = 0; i < numbers.size(); ++i) pending_[at + i] = numbers[i];
    }
}

// Handles the start of a node, t being its first token. USE and skipped nodes are complete at
// once; any other gets a frame on stack_, and parse() goes on with its body, so nesting costs no
// recursion.
void Parser::startNode(Token t) {
    bool hasDef = false;
    std::string_view def;
    if (t.type == Tok::Def) {
        const Token name = scan_.next();
        if (name.type != Tok::Name) failParse();
        hasDef = true;
        def = name.text;
        t = scan_.next();
        // DEF must name a node itself, so DEF a USE b fails and names_ never leads to a UseNode.
        if (t.type != Tok::Node && t.type != Tok::Skipped) failParse();
    } else if (t.type == Tok::Use) {
        const Token name = scan_.next();
        if (name.type != Tok::Name) failParse();
        // A name is bound only when its node closes, so a node can't use itself or a node around
        // it. This keeps the graph free of cycles, which walk() relies on to end.
        const auto it = names_.find(std::string(name.text));
        if (it == names_.end()) failParse();
        Node n;
        n.kind = UseNode;
        n.target = it->second;
        nodes_.push_back(std::move(n));
        addChild(static_cast<int>(nodes_.size()) - 1);
        return;
    }
    if (t.type == Tok::Skipped) {
        // Kept as an empty leaf, so that whichChild still counts it, and bound to its name at
        // once, as there is no closing brace to wait for.
        nodes_.emplace_back();
        const int id = static_cast<int>(nodes_.size()) - 1;
        addChild(id);
        if (hasDef) names_[std::string(def)] = id;
        return;
    }
    if (t.type != Tok::Node) failParse();
    const Token brace = scan_.next();
    if (!(brace.type == Tok::Char && brace.id == '{')) failParse();
    if (stack_.size() >= static_cast<size_t>(c_maxDepth)) failParse();
    Node n;
    n.kind = t.id;
    n.coordFrom = static_cast<int64_t>(coordStore_.size());
    n.indexFrom = static_cast<int64_t>(indexStore_.size());
    nodes_.push_back(std::move(n));
    Frame f;
    f.node = static_cast<int>(nodes_.size()) - 1;
    f.hasDef = hasDef;
    f.def = def;
    stack_.push_back(f);
    // One buffer serves all transforms because these kinds have no children, so two are never open
    // together.
    if (t.id == Transform || t.id == Translation || t.id == Rotation || t.id == Scale || t.id == MatrixTransform) {
        // Resets to the defaults: zero translation and center, factors of 1, and an identity
        // matrix whose diagonal falls on entries 17, 22, 27 and 32.
        pending_.assign(33, 0);
        pending_[5] = 1;  // rotation axis z, angle 0
        pending_[7] = pending_[8] = pending_[9] = 1;
        pending_[12] = 1;
        for (int i = 0; i < 4; ++i) pending_[17 + 5 * i] = 1;
    }
}

// Runs the file token by token against the stack of open nodes. With nothing open, only a node or
// the end may follow; startNode() refuses the rest.
void Parser::parse() {
    for (;;) {
        const Token t = scan_.next();
        if (stack_.empty()) {
            if (t.type == Tok::End) return;
            startNode(t);
            continue;
        }
        Frame& f = stack_.back();
        const int node = f.node;
        const int kind = nodes_[node].kind;
        const NodeRules& rules = nodeRules()[kind];
        if (t.type == Tok::Char && t.id == '}') {
            Node& n = nodes_[node];
            // Filled for the transform kinds alone; for others it may hold values of an earlier
            // node and is not read.
            const double* v = pending_.data();
            switch (kind) {
                case Translation: n.matrix = translation(v[0], v[1], v[2]); break;
                case Rotation: n.matrix = rotation(v[3], v[4], v[5], v[6]); break;
                case Scale: n.matrix = scaling(v[7], v[8], v[9]); break;
                // Counting from 0, value 12 of the file sits in pending_[29] and goes to
                // matrix[3], the x offset.
                case MatrixTransform:
                    // Written with row vectors, the translation in the last row.
                    for (int r = 0; r < 4; ++r)
                        for (int c = 0; c < 4; ++c) n.matrix[4 * r + c] = v[17 + 4 * c + r];
                    break;
                case Transform: {
                    // The product reads right to left for a point: away from the center, into the
                    // scale orientation, scaled, back out, rotated, back to the center,
                    // translated. With center (1, 0, 0), scale factor 2 in x and defaults
                    // otherwise, x = 2 becomes 1, then 2, then 3.
                    const Mat so = rotation(v[10], v[11], v[12], v[13]);
                    const Mat soInv = rotation(v[10], v[11], v[12], -v[13]);
                    Mat m = translation(v[0], v[1], v[2]);
                    m = mul(m, translation(v[14], v[15], v[16]));
                    m = mul(m, rotation(v[3], v[4], v[5], v[6]));
                    m = mul(m, so);
                    m = mul(m, scaling(v[7], v[8], v[9]));
                    m = mul(m, soInv);
                    m = mul(m, translation(-v[14], -v[15], -v[16]));
                    n.matrix = m;
                    break;
                }
                default: break;
            }
            n.hasMatrix = kind == Translation || kind == Rotation || kind == Scale || kind == MatrixTransform ||
                          kind == Transform;
            // Copied first, because f dies with pop_back(); the pop must precede addChild(), or
            // the node would become its own child.
            const bool hasDef = f.hasDef;
            const std::string def(f.def);
            stack_.pop_back();
            addChild(node);
            // Replaces an earlier node of the same name for the uses that follow; earlier uses
            // keep their target.
            if (hasDef) names_[def] = node;
            continue;
        }
        if (t.type == Tok::End) failParse();
        if (t.type == Tok::Declaration) {
            if (f.sawField || f.sawChild || f.sawDeclaration || rules.noDeclaration) failParse();
            f.sawDeclaration = true;
            continue;
        }
        if (t.type == Tok::Field) {
            field(node, t.id);
            continue;
        }
        if (rules.children && (t.type == Tok::Def || t.type == Tok::Use || t.type == Tok::Node || t.type == Tok::Skipped)) {
            // Set before the call, since startNode() may push to stack_ and leave f dangling.
            f.sawChild = true;
            startNode(t);
            continue;
        }
        failParse();
    }
}

bool isIdentity(const Mat& m) { return m == identity(); }

// Visits the nodes depth first in file order while carrying two pieces of state, the matrix m and
// the coordinate block in force. Coordinate3 writes points, IndexedFaceSet writes indices into
// them. The stack is explicit because uses inside definitions can nest deeper than the text of the
// file does.
void Parser::walk(std::vector<double>& coords, std::vector<int>& indices) {
    // Instancing may not make the collected lists, or the walk, much larger than the file.
    const uint64_t budget = std::max<uint64_t>(64 * static_cast<uint64_t>(size_), 1000000);
    // Counts the children entered, even empty ones. Thirty groups that each use the one before
    // twice fit in a few lines yet mean over a billion visits.
    uint64_t visits = 0;

    // Points of one Coordinate3 as written under the matrix m; offset is the index of the first
    // point, not of its first double.
    struct Block {
        int node;
        Mat m;
        int64_t offset;
        int64_t count;  // points
    };
    std::vector<Block> blocks;
    // Where the points of a block were written again under another matrix, so that several face
    // sets under the same one share a copy.
    std::map<std::pair<int, Mat>, int64_t> copies;

    Mat m = identity();
    int block = -1;
    auto append = [&](int node, const Mat& mat) -> int64_t {
        const Node& n = nodes_[node];
        if (coords.size() + static_cast<uint64_t>(n.coordCount) + indices.size() > budget) failParse();
        const int64_t offset = static_cast<int64_t>(coords.size()) / 3;
        const bool ident = isIdentity(mat);
        for (int64_t i = 0; i + 2 < n.coordCount; i += 3) {
            const float* p = coordStore_.data() + n.coordFrom + i;
            if (ident) {
                coords.insert(coords.end(), {double(p[0]), double(p[1]), double(p[2])});
                continue;
            }
            double q[4];
            for (int r = 0; r < 4; ++r) q[r] = mat[4 * r] * p[0] + mat[4 * r + 1] * p[1] + mat[4 * r + 2] * p[2] + mat[4 * r + 3];
            // With an affine matrix q[3] is 1 and no division is needed. A zero is left undivided.
            if (q[3] != 1 && q[3] != 0)
                for (int r = 0; r < 3; ++r) q[r] /= q[3];
            for (int r = 0; r < 3; ++r) {
                // Rounded to float, like the coordinates that append() copies unchanged; a result
                // that is not finite fails the file.
                const float f = static_cast<float>(q[r]);
                if (!std::isfinite(f)) failParse();
                coords.push_back(f);
            }
        }
        return offset;
    };

    // One node being walked: the children from next up to end are still due, and m and block hold
    // the state to restore as far as save says.
    struct WalkFrame {
        int node;
        size_t next;
        size_t end;
        int save;  // 0 none, 1 matrix, 2 matrix and coordinates
        Mat m;
        int block;
    };
    std::vector<WalkFrame> stack;
    // A temporary Group around the top-level nodes, so that they run through the same loop; it is
    // taken off nodes_ at the end. No other node is added during the walk, so references into
    // nodes_ hold.
    Node root;
    root.kind = Group;
    root.children = top_;
    nodes_.push_back(root);
    stack.push_back({static_cast<int>(nodes_.size()) - 1, 0, top_.size(), 0, m, block});
    while (!stack.empty()) {
        WalkFrame& fr = stack.back();
        if (fr.next >= fr.end) {
            // Leaving a Separator restores matrix and coordinates, a TransformSeparator the matrix
            // alone. After the other groups both stay changed and affect the siblings that follow.
            if (fr.save >= 1) m = fr.m;
            if (fr.save == 2) block = fr.block;
            stack.pop_back();
            continue;
        }
        // Advances before the push below, which may move the frames and leave fr dangling.
        int id = nodes_[fr.node].children[fr.next++];
        if (++visits > budget) failParse();
        while (nodes_[id].kind == UseNode) id = nodes_[id].target;
        const Node& n = nodes_[id];
        if (n.hasMatrix) {
            // The newer matrix goes to the right and so acts on points first: after a translation
            // by 5 and a scale by 2, x = 1 lands at 7.
            m = mul(m, n.matrix);
            continue;
        }
        switch (n.kind) {
            case Separator:
            case TransformSeparator:
            case Group:
            case WWWAnchor:
            case Switch:
            case LOD:
            case LevelOfDetail: {
                size_t from = 0;
                size_t to = n.children.size();
                if (n.kind == Switch) {
                    // -3 selects all children; a valid index narrows the range to one; anything
                    // else, the default -1 included, empties it.
                    if (n.whichChild == -3) {
                    } else if (n.whichChild >= 0 && static_cast<size_t>(n.whichChild) < n.children.size()) {
                        from = n.whichChild;
                        to = from + 1;
                    } else {
                        to = 0;
                    }
                } else if (n.kind == LOD || n.kind == LevelOfDetail) {
                    // The first child, if there is one, stands for all levels of detail.
                    to = std::min<size_t>(to, 1);
                }
                const int save = n.kind == Separator ? 2 : (n.kind == TransformSeparator ? 1 : 0);
                stack.push_back({id, from, to, save, m, block});
                break;
            }
            case Coordinate3: {
                // Written at once, even if no face set follows, and again on each use of the node.
                const int64_t offset = append(id, m);
                blocks.push_back({id, m, offset, n.coordCount / 3});
                block = static_cast<int>(blocks.size()) - 1;
                break;
            }
            case IndexedFaceSet: {
                if (coords.size() + indices.size() + static_cast<uint64_t>(n.indexCount) > budget) failParse();
                int64_t offset = 0;
                int64_t count = 0;
                if (block >= 0) {
                    const Block& b = blocks[block];
                    count = b.count;
                    offset = b.offset;
                    // The transform may have changed since the points were written, as with
                    // Coordinate3, Translation, IndexedFaceSet. Faces follow the matrix in force
                    // where they stand, so their points are written once more under it.
                    if (b.m != m) {
                        const auto key = std::make_pair(block, m);
                        const auto it = copies.find(key);
                        if (it != copies.end()) {
                            offset = it->second;
                        } else {
                            offset = append(b.node, m);
                            copies.emplace(key, offset);
                        }
                    }
                }
                for (int64_t i = 0; i < n.indexCount; ++i) {
                    const int v = indexStore_[n.indexFrom + i];
                    // Without coordinates in force the indices go on as written, for the
                    // reader to check against all points.
                    if (v >= 0 && block >= 0) {
                        // Indices count within the block: 2 with an offset of 8 becomes 10.
                        // Negative ones, such as the -1 that ends a face, take the other branch
                        // unchanged.
                        if (v >= count || offset + v > std::numeric_limits<int>::max()) failParse();
                        indices.push_back(static_cast<int>(offset + v));
                    } else {
                        indices.push_back(v);
                    }
                }
                break;
            }
            default: break;
        }
    }
    nodes_.pop_back();
    // readVrmlFile() returns both sizes as int, so larger ones must not get through.
    if (coords.size() > static_cast<size_t>(std::numeric_limits<int>::max()) ||
        indices.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        failParse();
}

}  // namespace

// Reads from the current position of file to its end and returns 1 on success or 0 on failure, in
// which case the outputs are left untouched. The two buffers come from malloc and pass to the
// caller, to be released with free; nCoords counts doubles, not points. The file is not closed.
int readVrmlFile(FILE* file, double** coords, int* nCoords, int** indices, int* nIndices) {
    if (!file || !coords || !nCoords || !indices || !nIndices) return 0;
    try {
        std::string data;
        char buf[8192];
        size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, file)) > 0) data.append(buf, got);
        // fread returns 0 for an error just as for the end; a file read in part must not pass as
        // whole.
        if (std::ferror(file)) return 0;
        std::vector<double> c;
        std::vector<int> ix;
        {
            // The inner block frees the parser's stores before the output buffers are allocated.
            Parser parser(data);
            parser.parse();
            parser.walk(c, ix);
        }
        // At least one element is requested, because malloc(0) may return null, which would look
        // like a failure.
        double* cb = static_cast<double*>(std::malloc(std::max<size_t>(c.size(), 1) * sizeof(double)));
        int* ib = static_cast<int*>(std::malloc(std::max<size_t>(ix.size(), 1) * sizeof(int)));
        if (!cb || !ib) {
            std::free(cb);
            std::free(ib);
            return 0;
        }
        // data() of an empty vector may be null, which memcpy does not allow even for a size of 0.
        if (!c.empty()) std::memcpy(cb, c.data(), c.size() * sizeof(double));
        if (!ix.empty()) std::memcpy(ib, ix.data(), ix.size() * sizeof(int));
        *coords = cb;
        *nCoords = static_cast<int>(c.size());
        *indices = ib;
        *nIndices = static_cast<int>(ix.size());
        return 1;
    } catch (const ParseFailure&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const std::length_error&) {
        // Thrown by a string or vector asked to grow past its maximum size.
        return 0;
    }
}

}  // namespace qngeom
