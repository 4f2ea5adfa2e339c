// The native geometry file: a list of geometries written as a native file in text or binary
// form, through a new file beside the target that replaces it once complete.
#include "geom.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <string>

#include "exception.h"
#include "fileutil.h"
#include "prop.h"
#include "replacementfile.h"
#include "serializable.h"
#include "serialstream.h"

namespace {

// The local time in the form of ctime, with English names whatever the locale: weekday,
// month, day (padded to two places), time of day and year, ending in a line break.
std::string ctimeText(std::time_t now) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    if (!::localtime_r(&now, &tm)) return "\n";
    char text[64];
    std::snprintf(text, sizeof text, "%s %s%3d %02d:%02d:%02d %d\n", days[tm.tm_wday % 7], months[tm.tm_mon % 12],
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
    return text;
}

// The tag's name part: SLD when the type code is the space dimension, else by the type code.
std::string tagBase(const Geom& geom) {
    const int type = geom.getType();
    if (type == geom.getSdim()) return "SLD";
    switch (type) {
    case -1:
        return "CO";
    case 0:
        return "PNT";
    case 1:
        return "WIRE";
    case 2:
        return "SHELL";
    default:
        QN_THROW("Internal_geometry_error", "Type", type, "Geometry type code without a file tag");
    }
}

std::string utf8Path(const std::u16string& path) {
    try {
        return *qn::UTF8String(path);
    } catch (const qnbase::Exception&) {
        return std::string();
    }
}

// Writes the file at path through write(os) on a text or binary stream; the target changes
// only when everything is written.
template <class Write>
void writeFile(const std::u16string& path, bool text, Write&& write) {
    const std::string utf8 = utf8Path(path);
    qn::ReplacementFile replacement;
    if (utf8.empty() || !replacement.create(utf8)) QN_THROW("Cannot_create_native_file", utf8);
    std::ofstream file(replacement.path(), text ? std::ios::out | std::ios::trunc
                                                : std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file) QN_THROW("Cannot_create_native_file", utf8);
    file.precision(17);
    if (text) {
        OSerialTextStream os(file);
        write(os);
    } else {
        OSerialBinaryFileStream os(file, path, false);
        write(os);
        os.close();
    }
    if (file.is_open()) file.close();
    if (file.fail() || !replacement.commit()) QN_THROW("Error_writing_file", "File", path);
}

}  // namespace

void Geom::save(const GeomList& geoms, OSerialStream& os) {
    for (const std::shared_ptr<Geom>& geom : geoms)
        if (!geom) QN_THROW("Internal_geometry_error", "Geom object expected");
    os.addComment("Created by Tavrel Korvane " + ctimeText(std::time(nullptr)));
    os.addComment("");
    os.addComment("Major & minor version");
    os << static_cast<unsigned>(qnbase::Serializable::QNB_MAJOR_VERSION)
       << static_cast<unsigned>(qnbase::Serializable::QNB_MINOR_VERSION);
    os.addComment("");
    std::map<std::string, int> counters;
    qnvec::Vector<std::string> tags;
    tags.reserve(geoms.size());
    for (const std::shared_ptr<Geom>& geom : geoms) {
        std::string base = tagBase(*geom);
        const int n = ++counters[base];
        tags.push_back(base + std::to_string(n));
    }
    const int count = static_cast<int>(geoms.size());
    os << count;
    os.addComment("number of tags");
    os.addComment("Tags");
    for (const std::string& tag : tags) {
        os << tag;
        os.addComment("");
    }
    os << count;
    os.addComment("number of types");
    os.addComment("Types");
    for (int i = 0; i < count; ++i) {
        os << "geom";
        os.addComment("");
    }
    qnbase::Prop none;
    for (int i = 0; i < count; ++i) {
        const Geom& geom = *geoms[static_cast<std::size_t>(i)];
        os.addComment("");
        os.addComment("--------- Object " + std::to_string(i) + " ----------");
        os.addComment("");
        os << 0 << geom.getSdim() << 1;
        os.addComment("");
        geom.serialize(os, none);
    }
}

void Geom::saveBinaryFile(const GeomList& geoms, const std::u16string& path) {
    writeFile(path, false, [&](OSerialStream& os) { save(geoms, os); });
}

void Geom::saveTextFile(const GeomList& geoms, const std::u16string& path) {
    writeFile(path, true, [&](OSerialStream& os) { save(geoms, os); });
}
