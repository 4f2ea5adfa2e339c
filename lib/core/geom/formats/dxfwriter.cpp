// DxfWriter: the fixed AC1012 template, the pair writers, POINT and LWPOLYLINE records, the
// chaining of the collected segments and the checks before a file is written.
#include "dxfwriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <locale>
#include <ostream>
#include <typeinfo>

#include "exception.h"
#include "fileutil.h"
#include "geom2edg.h"
#include "geom2part.h"
#include "tavrelcurve2.h"

namespace {

// The template's sections up to the ENTITIES section and after it: one record per line, its
// pairs separated by ';', each pair the code, a blank and the value (empty when nothing
// follows). Values starting with '@' are computed when the file is written.
constexpr const char* c_templateHead = R"(
    0 SECTION;2 HEADER
    9 $ACADVER;1 AC1012
    9 $DWGCODEPAGE;3 ansi_1252
    9 $INSBASE;10 0.0;20 0.0;30 0.0
    9 $EXTMIN;10 @xmin;20 @ymin;30 0.0
    9 $EXTMAX;10 @xmax;20 @ymax;30 0.0
    9 $LIMMIN;10 0.0;20 0.0
    9 $LIMMAX;10 0.0;20 0.0
    9 $ORTHOMODE;70 0
    9 $REGENMODE;70 1
    9 $FILLMODE;70 1
    9 $QTEXTMODE;70 0
    9 $MIRRTEXT;70 1
    9 $DRAGMODE;70 2
    9 $LTSCALE;40 1.0
    9 $OSMODE;70 0
    9 $ATTMODE;70 1
    9 $TEXTSIZE;40 3.5
    9 $TRACEWID;40 0.05
    9 $TEXTSTYLE;7 STANDARD
    9 $CLAYER;8 0
    9 $CELTYPE;6 CONTINUOUS
    9 $CECOLOR;62 256
    9 $CELTSCALE;40 1.0
    9 $DELOBJ;70 1
    9 $DISPSILH;70 0
    9 $DIMSCALE;40 1.0
    9 $DIMASZ;40 0.0
    9 $DIMEXO;40 0.0
    9 $DIMDLI;40 0.38
    9 $DIMRND;40 0.0
    9 $DIMDLE;40 0.0
    9 $DIMEXE;40 0.18
    9 $DIMTP;40 0.0
    9 $DIMTM;40 0.0
    9 $DIMTXT;40 2.5
    9 $DIMCEN;40 0.09
    9 $DIMTSZ;40 0.0
    9 $DIMTOL;70 0
    9 $DIMLIM;70 0
    9 $DIMTIH;70 1
    9 $DIMTOH;70 1
    9 $DIMSE1;70 0
    9 $DIMSE2;70 0
    9 $DIMTAD;70 1
    9 $DIMZIN;70 0
    9 $DIMBLK;1
    9 $DIMASO;70 1
    9 $DIMSHO;70 1
    9 $DIMPOST;1
    9 $DIMAPOST;1
    9 $DIMALT;70 0
    9 $DIMALTD;70 2
    9 $DIMALTF;40 0.0394
    9 $DIMLFAC;40 1.0
    9 $DIMTOFL;70 0
    9 $DIMTVP;40 0.0
    9 $DIMTIX;70 0
    9 $DIMSOXD;70 0
    9 $DIMSAH;70 0
    9 $DIMBLK1;1
    9 $DIMBLK2;1
    9 $DIMSTYLE;2 STANDARD
    9 $DIMCLRD;70 0
    9 $DIMCLRE;70 0
    9 $DIMCLRT;70 0
    9 $DIMTFAC;40 1.0
    9 $DIMGAP;40 0.0
    9 $DIMJUST;70 0
    9 $DIMSD1;70 0
    9 $DIMSD2;70 0
    9 $DIMTOLJ;70 1
    9 $DIMTZIN;70 0
    9 $DIMALTZ;70 0
    9 $DIMALTTZ;70 0
    9 $DIMFIT;70 3
    9 $DIMUPT;70 0
    9 $DIMUNIT;70 2
    9 $DIMDEC;70 4
    9 $DIMTDEC;70 4
    9 $DIMALTU;70 2
    9 $DIMALTTD;70 2
    9 $DIMTXSTY;7 STANDARD
    9 $DIMAUNIT;70 0
    9 $LUNITS;70 2
    9 $LUPREC;70 4
    9 $SKETCHINC;40 0.1
    9 $FILLETRAD;40 0.0
    9 $AUNITS;70 0
    9 $AUPREC;70 0
    9 $MENU;1 acad
    9 $ELEVATION;40 0.0
    9 $PELEVATION;40 0.0
    9 $THICKNESS;40 0.0
    9 $LIMCHECK;70 0
    9 $BLIPMODE;70 1
    9 $CHAMFERA;40 0.0
    9 $CHAMFERB;40 0.0
    9 $CHAMFERC;40 0.0
    9 $CHAMFERD;40 0.0
    9 $SKPOLY;70 0
    9 $TDCREATE;40 0.000000000
    9 $TDUPDATE;40 0.000000000
    9 $TDINDWG;40 0.0000000000
    9 $TDUSRTIMER;40 0.0000000000
    9 $USRTIMER;70 1
    9 $ANGBASE;50 0.0
    9 $ANGDIR;70 0
    9 $PDMODE;70 0
    9 $PDSIZE;40 -1.0
    9 $PLINEWID;40 0.0
    9 $COORDS;70 0
    9 $SPLFRAME;70 0
    9 $SPLINETYPE;70 6
    9 $SPLINESEGS;70 8
    9 $ATTDIA;70 0
    9 $ATTREQ;70 1
    9 $HANDLING;70 1
    9 $HANDSEED;5 @seed
    9 $SURFTAB1;70 6
    9 $SURFTAB2;70 6
    9 $SURFTYPE;70 6
    9 $SURFU;70 6
    9 $SURFV;70 6
    9 $UCSNAME;2
    9 $UCSORG;10 0.0;20 0.0;30 0.0
    9 $UCSXDIR;10 1.0;20 0.0;30 0.0
    9 $UCSYDIR;10 0.0;20 1.0;30 0.0
    9 $PUCSNAME;2
    9 $PUCSORG;10 0.0;20 0.0;30 0.0
    9 $PUCSXDIR;10 1.0;20 0.0;30 0.0
    9 $PUCSYDIR;10 0.0;20 1.0;30 0.0
    9 $USERI1;70 0
    9 $USERI2;70 0
    9 $USERI3;70 0
    9 $USERI4;70 0
    9 $USERI5;70 0
    9 $USERR1;40 0.0
    9 $USERR2;40 0.0
    9 $USERR3;40 0.0
    9 $USERR4;40 0.0
    9 $USERR5;40 0.0
    9 $WORLDVIEW;70 1
    9 $SHADEDGE;70 3
    9 $SHADEDIF;70 70
    9 $TILEMODE;70 1
    9 $MAXACTVP;70 16
    9 $PINSBASE;10 0.0;20 0.0;30 0.0
    9 $PLIMCHECK;70 0
    9 $PEXTMIN;10 1.0000000000E+20;20 1.0000000000E+20;30 1.0000000000E+20
    9 $PEXTMAX;10 -1.0000000000E+20;20 -1.0000000000E+20;30 -1.0000000000E+20
    9 $PLIMMIN;10 0.0;20 0.0
    9 $PLIMMAX;10 12.0;20 9.0
    9 $UNITMODE;70 0
    9 $VISRETAIN;70 0
    9 $PLINEGEN;70 1
    9 $PSLTSCALE;70 1
    9 $TREEDEPTH;70 3020
    9 $PICKSTYLE;70 1
    9 $CMLSTYLE;2 STANDARD
    9 $CMLJUST;70 0
    9 $CMLSCALE;40 1.0
    9 $SAVEIMAGES;70 0
    0 ENDSEC
    0 SECTION;2 CLASSES
    0 CLASS;1 LWPOLYLINE;2 AcDbPolyline;3 "AutoCAD";90 32768;280 0;281 1
    0 CLASS;1 DICTIONARYVAR;2 AcDbDictionaryVar;3 "AutoCAD";90 32768;280 0;281 0
    0 CLASS;1 LAYOUT;2 AcDbLayout;3 "AutoCAD 2000";90 32768;280 0;281 0
    0 CLASS;1 PLOTSETTINGS;2 AcDbPlotSettings;3 "AutoCAD 2000";90 32768;280 0;281 0
    0 CLASS;1 ACDBDICTIONARYWDFLT;2 AcDbDictionaryWithDefault;3 "AutoCAD 2000";90 32768;280 0;281 0
    0 CLASS;1 ACDBPLACEHOLDER;2 AcDbPlaceHolder;3 "AutoCAD 2000";90 32768;280 0;281 0
    0 ENDSEC
    0 SECTION;2 TABLES
    0 TABLE;2 VPORT;5 7;100 AcDbSymbolTable;70 1
    0 VPORT;5 15;100 AcDbSymbolTableRecord;100 AcDbViewportTableRecord;2 *ACTIVE;70 0;10 0.0;20 0.0;11 1.0;21 1.0;12 @cx;22 @cy;13 0.0;23 0.0;14 1.0;24 1.0;15 0.0;25 0.0;16 0.0;26 0.0;36 1.0;17 0.0;27 0.0;37 0.0;40 @height;41 1.0;42 50.0;43 0.0;44 0.0;50 0.0;51 0.0;71 0;72 2000;73 1;74 1;75 0;76 0;77 0;78 0
    0 ENDTAB
    0 TABLE;2 LTYPE;5 4;100 AcDbSymbolTable;70 8
    0 LTYPE;5 11;100 AcDbSymbolTableRecord;100 AcDbLinetypeTableRecord;2 BYBLOCK;70 64;3 ;72 65;73 0;40 0.0
    0 LTYPE;5 12;100 AcDbSymbolTableRecord;100 AcDbLinetypeTableRecord;2 BYLAYER;70 64;3 ;72 65;73 0;40 0.0
    0 LTYPE;5 13;100 AcDbSymbolTableRecord;100 AcDbLinetypeTableRecord;2 CONTINUOUS;70 64;3 Solid line;72 65;73 0;40 0.0
    0 ENDTAB
    0 TABLE;2 LAYER;5 2;100 AcDbSymbolTable;70 2
    0 LAYER;5 14;100 AcDbSymbolTableRecord;100 AcDbLayerTableRecord;2 0;70 0;62 7;6 CONTINUOUS
    0 LAYER;5 23;100 AcDbSymbolTableRecord;100 AcDbLayerTableRecord;2 DEFPOINTS;70 0;62 7;6 CONTINUOUS
    0 ENDTAB
    0 TABLE;2 STYLE;5 3;100 AcDbSymbolTable;70 1
    0 STYLE;5 17;100 AcDbSymbolTableRecord;100 AcDbTextStyleTableRecord;2 STANDARD;70 0;40 0.0;41 1.0;50 0.0;71 0;42 0.0;3 txt;4
    0 ENDTAB
    0 TABLE;2 VIEW;5 5;100 AcDbSymbolTable;70 0
    0 ENDTAB
    0 TABLE;2 UCS;5 6;100 AcDbSymbolTable;70 0
    0 ENDTAB
    0 TABLE;2 APPID;5 8;100 AcDbSymbolTable;70 1
    0 APPID;5 16;100 AcDbSymbolTableRecord;100 AcDbRegAppTableRecord;2 ACAD;70 0
    0 ENDTAB
    0 TABLE;2 DIMSTYLE;5 9;100 AcDbSymbolTable;70 1
    0 DIMSTYLE;105 18;100 AcDbSymbolTableRecord;100 AcDbDimStyleTableRecord;2 STANDARD;70 0;3;4;5;6;7;40 1.0;41 0.18;42 0.0625;43 0.38;44 0.18;45 0.0;46 0.0;47 0.0;48 0.0;71 0;72 0;73 1;74 1;75 0;76 0;77 0;78 0;140 0.18;141 0.09;142 0.0;143 25.4;144 1.0;145 0.0;146 1.0;147 0.09;170 0;171 2;172 0;173 0;174 0;175 0;176 0;177 0;178 0;270 2;271 4;272 4;273 2;274 2;275 0;280 0;281 0;282 0;283 1;284 0;285 0;286 0;287 3;288 0;340 17
    0 ENDTAB
    0 TABLE;2 BLOCK_RECORD;5 1;100 AcDbSymbolTable;70 0
    0 BLOCK_RECORD;5 A;100 AcDbSymbolTableRecord;100 AcDbBlockTableRecord;2 *MODEL_SPACE
    0 BLOCK_RECORD;5 B;100 AcDbSymbolTableRecord;100 AcDbBlockTableRecord;2 *PAPER_SPACE
    0 ENDTAB
    0 ENDSEC
    0 SECTION;2 BLOCKS
    0 BLOCK;5 D;100 AcDbEntity;8 0;100 AcDbBlockBegin;2 *MODEL_SPACE;70 0;10 0.0;20 0.0;30 0.0;3 *MODEL_SPACE;1
    0 ENDBLK;5 E;100 AcDbEntity;8 0;100 AcDbBlockEnd
    0 BLOCK;5 F;100 AcDbEntity;67 1;8 0;100 AcDbBlockBegin;2 *PAPER_SPACE;70 0;10 0.0;20 0.0;30 0.0;3 *PAPER_SPACE;1
    0 ENDBLK;5 10;100 AcDbEntity;67 1;8 0;100 AcDbBlockEnd
    0 ENDSEC)";

// Written after the ENTITIES section is closed, through the same writeTemplate as the head. The
// line break that opens the raw string makes an empty first line, which the writer skips.
constexpr const char* c_templateObjects = R"(
    0 SECTION;2 OBJECTS
    0 DICTIONARY;5 19;100 AcDbDictionary;3 ACAD_GROUP;350 1A;3 ACAD_MLINESTYLE;350 1B
    0 DICTIONARY;5 1A;102 {ACAD_REACTORS;330 19;102 };100 AcDbDictionary
    0 DICTIONARY;5 1B;102 {ACAD_REACTORS;330 19;102 };100 AcDbDictionary;3 STANDARD;350 1C
    0 MLINESTYLE;5 1C;102 {ACAD_REACTORS;330 1B;102 };100 AcDbMlineStyle;2 STANDARD;70 0;3;62 0;51 90.0;52 90.0;71 2;49 0.5;62 256;6 BYLAYER;49 -0.5;62 256;6 BYLAYER
    0 ENDSEC
    0 EOF)";

// Integer values of these codes are right-aligned in ten characters in the template, those
// of code 90 in nine.
int templateWidth(int code) {
    // The width serves template values only; integers of the entity records go through the int
    // overload of writeGroup and stay unpadded. A code outside these ranges gives 0, which means
    // no padding.
    if (code == 62 || (code >= 70 && code <= 78) || (code >= 170 && code <= 178) ||
        (code >= 270 && code <= 288))
        return 10;
    // With code 90 the value 32768 gets four blanks in front, with code 70 the value 3020 gets
    // six.
    return code == 90 ? 9 : 0;
}

// What the '@' values of the template are computed from: the common box of all parts and the
// handle seed. The view centre and height have no fields because writeTemplate derives them from
// the box.
struct Computed {
    double xmin, ymin, xmax, ymax;
    long long seed;
};

// Cuts the text into lines and each line into pairs, and sends every pair through a writeGroup
// overload. The line "9 $EXTMIN;10 @xmin;20 @ymin;30 0.0" gives four pairs: a text, two computed
// numbers and the text "0.0". Fixed numbers are copied as text, so "0.0" keeps its decimal.
void writeTemplate(std::ostream& os, const char* text, const Computed& c) {
    std::string_view rest(text);
    while (!rest.empty()) {
        // On the last line eol is npos: substr then takes all that is left, and rest becomes
        // empty, which ends the loop.
        const size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos)
            continue;
        // The indentation of the raw string goes here, otherwise the code of the first pair would
        // start with blanks, which from_chars does not skip.
        line.remove_prefix(start);
        while (true) {
            const size_t sep = line.find(';');
            const std::string_view pair = line.substr(0, sep);
            // Only the first blank separates code and value, so "3 Solid line" gives code 3 and
            // the value "Solid line" with its inner blank.
            const size_t blank = pair.find(' ');
            int code = 0;
            // A pair without a blank, such as "4", has blank equal to npos; the minimum then lets
            // the whole pair be read as the code.
            std::from_chars(pair.data(), pair.data() + std::min(blank, pair.size()), code);
            // "3 " and "3" both give an empty value, and the pair is still written with an empty
            // value line, since a reader takes code and value lines in turn.
            const std::string_view value =
                blank == std::string_view::npos ? std::string_view() : pair.substr(blank + 1);
            // Computed values are matched by name; a name that none of the comparisons knows falls
            // through to the last branch and is written as the seed.
            if (!value.empty() && value[0] == '@') {
                if (value == "@xmin")
                    DxfWriter::writeGroup(os, code, c.xmin);
                else if (value == "@ymin")
                    DxfWriter::writeGroup(os, code, c.ymin);
                else if (value == "@xmax")
                    DxfWriter::writeGroup(os, code, c.xmax);
                else if (value == "@ymax")
                    DxfWriter::writeGroup(os, code, c.ymax);
                else if (value == "@cx")
                    DxfWriter::writeGroup(os, code, (c.xmax + c.xmin) * 0.5);
                else if (value == "@cy")
                    DxfWriter::writeGroup(os, code, (c.ymax + c.ymin) * 0.5);
                else if (value == "@height")
                    DxfWriter::writeGroup(os, code, c.ymax - c.ymin);
                else {
                    // The seed is a long long, for which the int and double overloads would be
                    // equally good matches, so its digits are passed as text. A long long needs at
                    // most 20 characters, so 24 are enough.
                    char buf[24];
                    const auto end = std::to_chars(buf, buf + sizeof buf, c.seed).ptr;
                    DxfWriter::writeGroup(os, code, std::string_view(buf, static_cast<size_t>(end - buf)));
                }
            } else if (const int width = templateWidth(code); width > static_cast<int>(value.size())) {
                // Reached only when the width exceeds the length of the value, so the subtraction
                // cannot wrap around. A value as long as its width or longer is written as it is.
                std::string padded(static_cast<size_t>(width) - value.size(), ' ');
                padded.append(value);
                DxfWriter::writeGroup(os, code, padded);
            } else {
                DxfWriter::writeGroup(os, code, value);
            }
            if (sep == std::string_view::npos)
                break;
            // Drops the pair and its ';'. A ';' can therefore not be part of a template value.
            line.remove_prefix(sep + 1);
        }
    }
}

// The edge's curve as a TavrelCurve2. known is the last type that passed the cast: a curve of
// that very type is one too and needs no search of the class graph.
const TavrelCurve2& curveOf(const Geom2Edg& edge, const std::type_info*& known) {
    // The returned reference does not own the curve. The caller has to keep the edge's shared
    // pointer for as long as it uses it, which write does in its EdgeExport entries.
    const GeomCurve2* curve = edge.getCurve().get();
    if (!curve)
        QN_THROW("Internal_geometry_error", "Edge without curve");
    // The curve is dereferenced so that typeid gives its dynamic type and not GeomCurve2.
    const std::type_info& type = typeid(*curve);
    // An exact match of the dynamic type is required. A class derived from the known one takes the
    // dynamic_cast below, and a run of curves of one type needs that cast only once.
    if (known && type == *known)
        return *static_cast<const TavrelCurve2*>(curve);
    const auto* kernelCurve = dynamic_cast<const TavrelCurve2*>(curve);
    if (!kernelCurve)
        QN_THROW("Unsupported_operation_on_this_type_of_manifold");
    // Set only after the cast has succeeded, so a type that was refused can never take the
    // shortcut above.
    known = &type;
    return *kernelCurve;
}

// Used for error messages only. If the name cannot be converted, its UTF-16 units are cut down to
// single characters, so that the caller still reports the file error and not the conversion error.
std::string utf8Name(const std::u16string& name) {
    try {
        return *qn::UTF8String(name);
    } catch (const qnbase::Exception&) {
        return std::string(name.begin(), name.end());
    }
}

} // namespace

DxfWriter::DxfWriter() = default;
DxfWriter::DxfWriter(const DxfWriter& other) = default;
// The source is left without segments and can collect again.
DxfWriter::DxfWriter(DxfWriter&& other) noexcept : segments_(std::move(other.segments_)) {
    other.segments_.clear();
}
DxfWriter& DxfWriter::operator=(const DxfWriter& other) = default;
// After a vector assignment by move the content of the source is unspecified, so it is cleared
// explicitly. The test for self-assignment is needed because that clear would otherwise drop the
// object's own segments.
DxfWriter& DxfWriter::operator=(DxfWriter&& other) noexcept {
    if (this != &other) {
        segments_ = std::move(other.segments_);
        other.segments_.clear();
    }
    return *this;
}
DxfWriter::~DxfWriter() = default;

// Only stores the segment. Nothing is written before writePolylines, which joins end points by
// exact comparison, so a point shared by two segments has to arrive with identical coordinates in
// both.
void DxfWriter::addLineSegment(double x1, double y1, double x2, double y2) {
    segments_.push_back({x1, y1, x2, y2});
}

namespace {

// Writes the code line and the value line in one call: the code right-aligned in three
// characters, then value, each line ending with LF.
void writePair(std::ostream& os, int code, const char* value, size_t size) {
    // Code 5 takes four characters with its line end and leaves 60, so a value of up to 59
    // characters goes out in one write together with its own line end.
    char buf[64];
    char* p = buf;
    // An int has at most 11 characters with its sign.
    char digits[12];
    const long len = std::to_chars(digits, digits + sizeof digits, code).ptr - digits;
    for (long k = len; k < 3; ++k)
        *p++ = ' ';
    p = std::copy(digits, digits + len, p);
    *p++ = '\n';
    // The value is compared with its line end counted in; one that does not fit goes out directly
    // from the caller's memory, which spares a larger buffer.
    if (size + 1 <= static_cast<size_t>(buf + sizeof buf - p)) {
        p = std::copy(value, value + size, p);
        *p++ = '\n';
        os.write(buf, p - buf);
        return;
    }
    os.write(buf, p - buf);
    os.write(value, static_cast<std::streamsize>(size));
    os.put('\n');
}

} // namespace

// Writes the plain digits, without the right alignment that writeTemplate gives to integers of
// some codes.
void DxfWriter::writeGroup(std::ostream& os, int code, int value) {
    char buf[16];
    const char* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    writePair(os, code, buf, static_cast<size_t>(end - buf));
}

namespace {

// value as "%.15g" prints it. A normal value whose shortest round-trip form has at most 15
// digits prints those digits (any such decimal survives the trip to a double and back at 15
// digits),
// laid out as %g lays them out; the others take the slower rounding to 15 digits.
char* format15(char* out, double value) {
    // Subnormal values hold fewer digits than 15: they take the slow path.
    if (value != 0 && std::fabs(value) < std::numeric_limits<double>::min())
        return std::to_chars(out, out + 32, value, std::chars_format::general, 15).ptr;
    // Without a precision to_chars gives the shortest digits that read back as the same double,
    // for example 12.5 as "1.25e+01" and 0 as "0e+00".
    char sci[32];
    const char* end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // Infinity and NaN have a letter here instead of a digit and are left to the general
    // conversion.
    if (*p < '0' || *p > '9')
        return std::to_chars(out, out + 32, value, std::chars_format::general, 15).ptr;
    // The shortest form of a double has at most 17 digits, so 20 places are enough.
    char digits[20];
    int n = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits[n++] = *p;
    // The sum 0.1 + 0.2 has the 17 digits 30000000000000004. Only rounding to 15 digits turns it
    // into the 0.3 that %.15g prints.
    if (n > 15)
        return std::to_chars(out, out + 32, value, std::chars_format::general, 15).ptr;
    int exponent = 0;
    // p stands on the 'e'. from_chars accepts a minus sign but no plus sign, so a plus is stepped
    // over.
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    // These are the limits at which %g with precision 15 changes to the exponent form. The
    // scientific text already looks the way %g would print it, so 1e15 is copied as "1e+15", sign
    // included.
    if (exponent < -4 || exponent >= 15)
        return std::copy(static_cast<const char*>(sci), end, out);
    if (negative)
        *out++ = '-';
    // For 0.00125 the digits are 125 and the exponent is -3: "0." is followed by two zeros and
    // then by the digits.
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int k = -1; k > exponent; --k)
            *out++ = '0';
        return std::copy(digits, digits + n, out);
    }
    // The digits before the decimal point, filled up with zeros where the short form has none
    // left: 1200 has the digits 12 and exponent 3 and becomes "1200".
    for (int k = 0; k <= exponent; ++k)
        *out++ = k < n ? digits[k] : '0';
    // Only digits beyond the units place bring a decimal point: 12.5 has three digits and exponent
    // 1 and gets ".5", while 30.0 is written as "30".
    if (n > exponent + 1) {
        *out++ = '.';
        out = std::copy(digits + exponent + 1, digits + n, out);
    }
    return out;
}

} // namespace

// The longest result has 22 characters, as in -1.23456789012345e-300, so the buffer has room to
// spare. The text depends neither on the locale nor on the precision of the stream.
void DxfWriter::writeGroup(std::ostream& os, int code, double value) {
    char buf[40];
    const char* end = format15(buf, value);
    writePair(os, code, buf, static_cast<size_t>(end - buf));
}

// The length is passed along, so the value needs no terminating zero and can be a slice of the
// template text.
void DxfWriter::writeGroup(std::ostream& os, int code, std::string_view value) {
    writePair(os, code, value.data(), value.size());
}

// Chains grow only at their end: from each unused segment in collection order, the chain
// takes the first unused segment (in the order of the end-point map, equal points in
// collection order) that starts or ends exactly at its last point, as long as there is one.
// A chain whose last point equals its first exactly is closed (flag 1, the last point left out).
void DxfWriter::writePolylines(std::ostream& os, int& handle) const {
    // One end of a segment, with two entries for each segment. The flag start tells which end it
    // is, and so which end of the segment becomes the next point of a chain.
    struct End {
        double x, y;
        int segment;
        bool start;
    };
    std::vector<End> ends;
    ends.reserve(2 * segments_.size());
    for (size_t s = 0; s < segments_.size(); ++s) {
        ends.push_back({segments_[s].x1, segments_[s].y1, static_cast<int>(s), true});
        ends.push_back({segments_[s].x2, segments_[s].y2, static_cast<int>(s), false});
    }
    // Orders by x, then by y, without a tolerance. Two ends count as equal only if both
    // coordinates are equal; a tiny gap starts a new polyline.
    const auto less = [](const End& a, const End& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    // The stable sort keeps ends at the same point in collection order, so the same segments give
    // the same polylines in every run.
    std::stable_sort(ends.begin(), ends.end(), less);
    std::vector<char> used(segments_.size(), 0);
    std::vector<std::pair<double, double>> points;
    for (size_t s = 0; s < segments_.size(); ++s) {
        if (used[s])
            continue;
        // Marked before the search, because the segment's own end lies at the last point of the
        // chain and would otherwise be found as its continuation.
        used[s] = 1;
        points.clear();
        points.emplace_back(segments_[s].x1, segments_[s].y1);
        points.emplace_back(segments_[s].x2, segments_[s].y2);
        while (true) {
            // The comparison reads only x and y, so the other two members of the key are
            // placeholders.
            const End key{points.back().first, points.back().second, 0, false};
            auto it = std::lower_bound(ends.begin(), ends.end(), key, less);
            for (; it != ends.end() && !less(key, *it); ++it)
                if (!used[static_cast<size_t>(it->segment)])
                    break;
            // The scan has left the group of ends at this point without finding an unused segment,
            // so the chain is finished.
            if (it == ends.end() || less(key, *it))
                break;
            const Segment& next = segments_[static_cast<size_t>(it->segment)];
            used[static_cast<size_t>(it->segment)] = 1;
            // The chain enters the segment at the end that was found and goes on to the opposite
            // one, so segments collected in the reverse direction join as well.
            if (it->start)
                points.emplace_back(next.x2, next.y2);
            else
                points.emplace_back(next.x1, next.y1);
        }
        // Tested only when the chain can grow no further. The segments (0,0)-(1,0), (1,1)-(1,0),
        // (1,1)-(0,0) give four points whose last equals the first; three vertices and flag 1 are
        // written.
        const bool closed = points.front() == points.back();
        if (closed)
            points.pop_back();
        writeGroup(os, 0, "LWPOLYLINE");
        // The counter belongs to the caller and runs through points, curves and polylines, so that
        // no two entities share a handle.
        writeGroup(os, 5, handle++);
        writeGroup(os, 100, "AcDbEntity");
        writeGroup(os, 8, "0");
        writeGroup(os, 100, "AcDbPolyline");
        // Has to equal the number of coordinate pairs written below, so it is taken after the
        // repeated last point has gone.
        writeGroup(os, 90, static_cast<int>(points.size()));
        writeGroup(os, 70, closed ? 1 : 0);
        for (const auto& [x, y] : points) {
            writeGroup(os, 10, x);
            writeGroup(os, 20, y);
        }
    }
}

void DxfWriter::write(const std::vector<std::shared_ptr<Geom>>& geoms, const std::u16string& name) {
    for (size_t i = 0; i < geoms.size(); ++i) {
        if (!geoms[i])
            QN_THROW("Internal_geometry_error", "Empty geometry at position " + std::to_string(i));
        if (geoms[i]->getSdim() != 2)
            QN_THROW("Only_2D_geometries_can_be_exported_as_DXF_files");
    }
    // Each edge's curve with the parameters at its start and end vertex (the interval swapped
    // when the sense is -1), gathered once for the check and the export.
    struct EdgeExport {
        // Owns the curve, so that the raw pointer beside it stays valid until the export has used
        // it.
        std::shared_ptr<GeomCurve2> curve;
        const TavrelCurve2* kernelCurve;
        double t0, t1;
    };
    std::vector<Geom2Part*> parts;
    std::vector<std::vector<EdgeExport>> edges;
    parts.reserve(geoms.size());
    edges.reserve(geoms.size());
    // Shared by all geometries, so the remembered curve type carries over from one part to the
    // next.
    const std::type_info* knownCurve = nullptr;
    // All curves are examined before the file is opened. An edge without a curve, or with one of
    // an unsupported kind, throws here and leaves an existing file of that name untouched.
    for (const auto& g : geoms) {
        Geom2Part& part = geom2part_cast(*g);
        auto& list = edges.emplace_back();
        // A negative count would turn into a huge size, hence the maximum with 0.
        list.reserve(static_cast<size_t>(std::max(part.getNumEdg(), 0)));
        for (int e = 0, n = part.getNumEdg(); e < n; ++e) {
            const std::shared_ptr<Geom2Edg> edge = part.getEdg(e);
            const TavrelCurve2& curve = curveOf(*edge, knownCurve);
            list.push_back({edge->getCurve(), &curve, edge->getStartParam(), edge->getEndParam()});
        }
        parts.push_back(&part);
    }

    std::ofstream os;
    // Binary mode keeps the LF line ends on each platform; without it Windows would write CR LF.
    qn::openstream(os, name, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!os)
        QN_THROW("Cannot_create_DXF_file_X#" + utf8Name(name));
    // The pair writers convert with to_chars and depend on neither locale nor precision. The two
    // settings count only for output that a curve inserts into the stream itself.
    os.imbue(std::locale::classic());
    os.precision(15);

    // The box starts inside out, so the first part replaces all four limits. The seed starts at
    // the same 30 as the entity handles below.
    Computed c{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
               std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(), 30};
    for (Geom2Part* part : parts) {
        c.xmin = std::min(c.xmin, part->getMinCoord(0, Geom::BOX0));
        c.xmax = std::max(c.xmax, part->getMaxCoord(0, Geom::BOX0));
        c.ymin = std::min(c.ymin, part->getMinCoord(1, Geom::BOX0));
        c.ymax = std::max(c.ymax, part->getMaxCoord(1, Geom::BOX0));
        // The cast makes the whole sum run in long long, so large vertex counts do not overflow an
        // int.
        c.seed += static_cast<long long>(part->getNumVtx()) + part->getNumDxfExtraEnt();
    }
    // Without any part the limits are still at their start values. The unit square takes their
    // place, which gives the view the centre 0.5, 0.5 and the height 1.
    if (c.xmin == std::numeric_limits<double>::max()) {
        c.xmin = c.ymin = 0.0;
        c.xmax = c.ymax = 1.0;
    }
    writeTemplate(os, c_templateHead, c);

    writeGroup(os, 0, "SECTION");
    writeGroup(os, 2, "ENTITIES");
    // DXF readers take handles as hexadecimal. The highest one in the template is 23, so numbering
    // from "30" avoids them all, and decimal digits read as hexadecimal still ascend without
    // repetition: 39 is followed by 40.
    int handle = 30;
    const std::string layer = "0";
    Array<double, 2> coords;
    Array<int, 2> edgVtx;
    for (size_t i = 0; i < parts.size(); ++i) {
        Geom2Part* part = parts[i];
        part->prepareEdgVtx();
        part->getVtxCoord(coords);
        part->getEdgVtx(edgVtx);
        const int nVtx = part->getNumVtx(), nEdg = part->getNumEdg();
        // Vertices used by an edge are marked so that only isolated ones become POINT records. An
        // index outside [0, nVtx) marks nothing and is kept from being used as a position.
        std::vector<char> onEdge(static_cast<size_t>(std::max(nVtx, 0)), 0);
        for (int e = 0; e < nEdg; ++e)
            for (int k = 0; k < 2; ++k)
                if (const int v = edgVtx(k, e); v >= 0 && v < nVtx)
                    onEdge[static_cast<size_t>(v)] = 1;
        for (int v = 0; v < nVtx; ++v) {
            if (onEdge[static_cast<size_t>(v)])
                continue;
            writeGroup(os, 0, "POINT");
            writeGroup(os, 5, handle++);
            writeGroup(os, 100, "AcDbEntity");
            writeGroup(os, 8, "0");
            writeGroup(os, 100, "AcDbPoint");
            writeGroup(os, 10, coords(0, v));
            writeGroup(os, 20, coords(1, v));
            writeGroup(os, 30, 0);
        }
        // Each part gets its own collector, so segments of different geometries are not joined
        // even where their end points coincide.
        DxfWriter collector;
        const std::vector<EdgeExport>& list = edges[i];
        for (size_t k = 0; k < list.size(); ++k) {
            // The curves lie apart in memory: ask for the next ones while this one writes.
            if (k + 4 < list.size())
                __builtin_prefetch(list[k + 4].kernelCurve);
            // The curve receives the stream and the collector and can use either. The counter goes
            // up once for each edge in any case, so the numbering may have gaps.
            list[k].kernelCurve->exportDxf2D(list[k].t0, list[k].t1, os, collector, handle, layer);
            ++handle;
        }
        // The chaining needs all segments of the part, so it follows the last edge.
        collector.writePolylines(os, handle);
    }
    writeGroup(os, 0, "ENDSEC");
    writeTemplate(os, c_templateObjects, c);
    // Without the flush a full disk might show only when the stream is destroyed, after the check
    // below has passed.
    os.flush();
    if (!os)
        QN_THROW("Cannot_create_DXF_file_X#" + utf8Name(name));
}
