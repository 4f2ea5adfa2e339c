// The tvcadlink CAD interface library: documents of small text models, their parameters and
// their CAD link text export. Test variants leave entries out or change versions through
// compile definitions.
#include "tvcadlink.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef TVCADLINK_EXPORT_VERSION
// Default for the number queryFeatureVersion reports for exportModel; a build that already defines
// the macro keeps its own value.
#define TVCADLINK_EXPORT_VERSION 3
#endif

namespace {

struct Parameter {
    // All four stay text as read from the model file. The value is never parsed as a number, so an
    // expression or an empty string is kept as it is.
    std::u16string name, value, unit, description;
};

struct Entity {
    int id = 0, a = 0, b = 0;
    std::vector<int> edges;  // faces only
};

struct Body {
    std::u16string name;
    // Set by a third field "unchanged" on the body line; the link export then adds an
    // UnchangedBodyId line for the body.
    bool unchanged = false;
    std::vector<Entity> faces, edges, vertices;
};

struct Model {
    // Used when the model file has no unit line.
    std::u16string unit = u"m";
    std::vector<Parameter> parameters;
    std::vector<Body> bodies;
};

struct Document {
    std::u16string name, path;
    Model model;
};

struct State {
    // Not recursive. An entry point holds it through its Call until it returns, so one entry must
    // not call another; shared work goes into helpers such as exportTo, which take the caller's
    // Call.
    std::mutex lock;
    std::vector<Document> documents;
    // Either -1 for no document or a valid index into documents. Code that removes documents has
    // to set it again before the lock is released.
    int active = -1;
    std::u16string tempDir;
    int compat = 0, objectTypeFilter = 0, assocFlags = 0, materialProps = 0;
    std::u16string lastError;
    std::vector<std::u16string> warnings, details;
    std::vector<std::u16string> callLog;
};

// A function-local static is built on first use, and the language makes that first use safe across
// threads.
State& sharedState() {
    static State s;
    return s;
}

// The buffers behind returned pointers, one set per thread. Kept in a table rather than in
// thread-local storage: the library is loaded and unloaded at run time, and a dynamic TLS
// block of an unloaded library trips the address sanitizer's leak scan at exit.
struct Buffers {
    // Two buffers because getParameterInfo hands out a result and a message from one call; with a
    // single buffer the second text would invalidate the first pointer.
    std::u16string result, message;
};

// The reference outlives the mutex here. That works because a std::map never moves its nodes on
// insertion and each thread asks only for the entry under its own id.
Buffers& threadBuffers() {
    static std::mutex mutex;
    static std::map<std::thread::id, Buffers> table;
    std::lock_guard<std::mutex> lock(mutex);
    return table[std::this_thread::get_id()];
}

std::string toUtf8(const std::u16string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // Joins a surrogate pair into one code point and steps over its second half. For D83D
        // DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Invalid or cut sequences become '?'.
std::u16string fromUtf8(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // The number of bytes that follow the lead byte. The value 4 marks a byte from 0x80 to
        // 0xBF, which cannot start a sequence.
        const size_t extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 4;
        // The added 1 for extra == 0 keeps the test false for plain ASCII. For longer forms the
        // last needed byte must lie inside the string: a two-byte lead as the final byte gives i +
        // 1 >= size and becomes '?'. One byte is skipped, so decoding resumes at the next.
        if (extra == 4 || i + extra >= s.size() + (extra == 0)) {
            out += u'?';
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three following bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += extra + 1;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// Widens byte by byte without decoding, so it suits numbers and other plain ASCII; text that may
// hold UTF-8 goes through fromUtf8.
std::u16string ascii(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Null turns into an empty string, so entry points need just one test for both.
std::u16string text(TvCadText s) {
    return s ? std::u16string(s) : std::u16string();
}

// Keeps null and an empty text apart in the call log: null against "".
std::u16string quoted(TvCadText s) {
    return s ? u"\"" + std::u16string(s) + u"\"" : u"null";
}

// The items must hold at least count pointers; single null items are allowed. Two items, a and
// null, give ["a", null].
std::u16string listText(int count, const TvCadText* items) {
    if (!items) return u"null";
    std::u16string out = u"[";
    for (int i = 0; i < count; ++i) out += (i ? u", " : u"") + quoted(items[i]);
    return out + u"]";
}

// Reads a run of terminated strings closed by an empty one: a\0b\0\0 gives ["a", "b"]. Without the
// closing empty string the loop would run past the end of the buffer.
std::u16string multiText(TvCadText multi) {
    if (!multi) return u"null";
    std::u16string out = u"[";
    for (bool first = true; *multi; first = false) {
        const std::u16string item(multi);
        out += (first ? u"" : u", ") + quoted(item.c_str());
        multi += item.size() + 1;
    }
    return out + u"]";
}

// The pointer stays good until the same thread asks for another text or list, as that call
// replaces the buffer. Callers of the library have to copy what they want to keep.
TvCadText giveText(std::u16string s) {
    Buffers& b = threadBuffers();
    b.result = std::move(s);
    return b.result.c_str();
}

// Packs the items as terminated strings plus one closing terminator: {a, b} becomes a\0b\0\0, and
// an empty list is a lone terminator. An empty item reads as the end of the list, hiding whatever
// follows it.
TvCadText giveList(const std::vector<std::u16string>& items) {
    std::u16string s;
    for (const std::u16string& item : items) {
        s += item;
        s += u'\0';
    }
    s += u'\0';
    Buffers& b = threadBuffers();
    b.result = std::move(s);
    return b.result.data();
}

// One entry call: logs it and, unless it is one of the getters of the last failure, starts a
// fresh error state. Holds the lock for the call.
class Call {
public:
    // The lock is taken before the log or the error state is touched. Getters of the last failure
    // pass false for resetsErrors; otherwise they would wipe the very text they are about to
    // return.
    Call(const char16_t* name, const std::u16string& args, bool resetsErrors = true)
        : s_(sharedState()), guard_(s_.lock) {
        s_.callLog.push_back(std::u16string(name) + u"(" + args + u")");
        if (resetsErrors) {
            s_.lastError.clear();
            s_.warnings.clear();
            s_.details.clear();
        }
    }
    State* operator->() { return &s_; }
    State& settings() { return s_; }

    // Returns 0 so that an int entry can write "return call.fail(...)"; entries returning text use
    // the comma operator to return null instead. Details are replaced, by default with none, while
    // warnings gathered so far stay.
    int fail(const std::u16string& error, std::vector<std::u16string> details = {}) {
        s_.lastError = error;
        s_.details = std::move(details);
        return 0;
    }
    // Records the error itself, so a caller that gets null just returns. The pointer leads into
    // the documents vector and goes stale once a document is added or removed.
    Document* active() {
        if (s_.active < 0) {
            fail(u"No active document");
            return nullptr;
        }
        return &s_.documents[s_.active];
    }

private:
    // Must be declared before guard_: members are initialised in declaration order, and guard_
    // locks the mutex reached through s_.
    State& s_;
    std::lock_guard<std::mutex> guard_;
};

// The entry of one of the int settings.
void storeSetting(const char16_t* entry, int State::*setting, int value) {
    Call call(entry, ascii(std::to_string(value)));
    call.settings().*setting = value;
}

// Gives one field more than there are tabs, so the result is never empty and f[0] can be read
// without a check. Neighbouring tabs yield empty fields: a\t\tb gives a, an empty field and b.
std::vector<std::u16string> splitTabs(const std::u16string& line) {
    std::vector<std::u16string> out;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find(u'\t', start);
        out.push_back(line.substr(start, tab == std::u16string::npos ? std::u16string::npos : tab - start));
        if (tab == std::u16string::npos) return out;
        start = tab + 1;
    }
}

// Accepts a decimal number only if it takes up the whole string; v is left alone on failure.
bool readNumber(const std::u16string& s, int& v) {
    const std::string n = toUtf8(s);
    if (n.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long x = std::strtol(n.c_str(), &end, 10);
    // errno catches values too large for long; the explicit limits catch those that fit a 64-bit
    // long but not a 32-bit int. The lower limit is written as a subtraction because 2147483648
    // itself may not fit a long.
    if (*end != '\0' || errno != 0 || x < -2147483647L - 1 || x > 2147483647L) return false;
    v = static_cast<int>(x);
    return true;
}

// Field 0 is the keyword, fields 1 to 3 are required numbers, and further fields are edge numbers
// allowed for faces alone. The fields face, 7, 1, 2, 10, 11 give id 7, a 1, b 2 and edges {10,
// 11}. On false, e may be half filled, so the caller drops it.
bool readEntity(const std::vector<std::u16string>& f, bool withEdges, Entity& e) {
    if (f.size() < 4 || (!withEdges && f.size() != 4)) return false;
    if (!readNumber(f[1], e.id) || !readNumber(f[2], e.a) || !readNumber(f[3], e.b)) return false;
    for (size_t i = 4; i < f.size(); ++i) {
        int edge;
        if (!readNumber(f[i], edge)) return false;
        e.edges.push_back(edge);
    }
    return true;
}

// Reads a model file; false with the failing line in details.
bool readModel(const std::string& path, Model& model, std::vector<std::u16string>& details) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened fails without details; a bad line or an empty file adds one.
    if (!in) return false;
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // The file is opened in binary mode, so a line ending in CR LF still carries its CR here;
        // left in place it would end up in the last field and fail the header test.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::u16string line = fromUtf8(raw);
        const std::vector<std::u16string> f = splitTabs(line);
        bool ok = true;
        // The first line has to be the header with format number 1, even where a blank line would
        // otherwise be skipped.
        if (number == 1) {
            ok = f.size() == 2 && f[0] == u"tvcadmodel" && f[1] == u"1";
        } else if (line.empty()) {
        } else if (f[0] == u"unit") {
            ok = f.size() == 2 && !f[1].empty();
            if (ok) model.unit = f[1];
        } else if (f[0] == u"param") {
            // Five fields are required, so an empty value, unit or description still needs its
            // tab. A name must not be empty: getParameterInfo's records rely on that to mark their
            // end.
            ok = f.size() == 5 && !f[1].empty();
            if (ok) model.parameters.push_back({f[1], f[2], f[3], f[4]});
        } else if (f[0] == u"body") {
            ok = (f.size() == 2 || (f.size() == 3 && f[2] == u"unchanged")) && !f[1].empty();
            if (ok) model.bodies.push_back({f[1], f.size() == 3, {}, {}, {}});
        } else if (f[0] == u"face" || f[0] == u"edge" || f[0] == u"vertex") {
            Entity e;
            // Entities carry no body name; they belong to the body line last read, so one that
            // comes before any body is an error.
            ok = !model.bodies.empty() && readEntity(f, f[0] == u"face", e);
            if (ok) {
                Body& b = model.bodies.back();
                (f[0] == u"face" ? b.faces : f[0] == u"edge" ? b.edges : b.vertices).push_back(e);
            }
        } else {
            ok = false;
        }
        if (!ok) {
            details.push_back(u"line " + ascii(std::to_string(number)) + u": " + line);
            return false;
        }
    }
    if (number == 0) details.push_back(u"empty file");
    // The loop ends on end of file and on a read error alike; bad() tells them apart, so a partly
    // read file is not taken for a whole model.
    return number > 0 && !in.bad();
}

// Writes the form readModel takes back. The order matters: the header comes first, and each body
// line comes before its entities, since reading attaches them to the latest body. An existing file
// is emptied on opening.
bool writeModel(const std::string& path, const Model& model) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << "tvcadmodel\t1\nunit\t" << toUtf8(model.unit) << '\n';
    for (const Parameter& p : model.parameters)
        out << "param\t" << toUtf8(p.name) << '\t' << toUtf8(p.value) << '\t' << toUtf8(p.unit) << '\t'
            << toUtf8(p.description) << '\n';
    for (const Body& b : model.bodies) {
        out << "body\t" << toUtf8(b.name) << (b.unchanged ? "\tunchanged" : "") << '\n';
        for (const Entity& e : b.faces) {
            out << "face\t" << e.id << '\t' << e.a << '\t' << e.b;
            for (int edge : e.edges) out << '\t' << edge;
            out << '\n';
        }
        for (const Entity& e : b.edges) out << "edge\t" << e.id << '\t' << e.a << '\t' << e.b << '\n';
        for (const Entity& e : b.vertices) out << "vertex\t" << e.id << '\t' << e.a << '\t' << e.b << '\n';
    }
    // Closing flushes the buffer, so the stream state tested next also covers write errors that
    // show up only then, such as a full disk.
    out.close();
    return static_cast<bool>(out);
}

bool writeLinkFile(const std::string& path, const Document& doc, bool faceLists,
                   std::vector<std::u16string>& warnings) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << "ContainerAttribName: tvcadlink_container\n"
        << "ContainerAttribValue: " << toUtf8(doc.name) << '\n'
        << "AssocAttribName: tvcadlink_assoc\n"
        << "IdentifierAttribName: tvcadlink_id\n"
        << "PrefixedAttribName: tvcadlink_prefix\n"
        << "CheckMissingPSIDs: true\n";
    if (faceLists) out << "EdgeColorAttribName: color\n";
    for (const Body& b : doc.model.bodies) {
        out << "BodyName: " << toUtf8(b.name) << '\n';
        if (b.unchanged) out << "UnchangedBodyId: BodyName$" << toUtf8(b.name) << '\n';
        // A body without faces is worth a warning, not a failure: its other lines are still
        // written and the export succeeds.
        if (b.faces.empty()) warnings.push_back(u"Body " + b.name + u" has no faces");
        for (const Entity& e : b.faces) {
            out << "FaceId: " << e.a << ", " << e.b << ", ";
            // Chooses the last column: the face's edge numbers parted by spaces, or its own id. A
            // face with id 7, a 1, b 2 and edges 10 and 11 gives "FaceId: 1, 2, 10 11" with lists
            // and "FaceId: 1, 2, 7" without.
            if (faceLists) {
                for (size_t i = 0; i < e.edges.size(); ++i) out << (i ? " " : "") << e.edges[i];
            } else {
                out << e.id;
            }
            out << '\n';
        }
        for (const Entity& e : b.edges) out << "EdgeId: " << e.a << ", " << e.b << ", " << e.id << '\n';
        for (const Entity& e : b.vertices) out << "VertexId: " << e.a << ", " << e.b << ", " << e.id << '\n';
    }
    out.close();
    return static_cast<bool>(out);
}

// Shared end of the export entries. It works under the caller's Call, so the lock is already held
// and warnings land in that call's state. Success returns a list holding just the written path;
// failure returns null with the error set.
TvCadText exportTo(Call& call, const std::u16string& path, bool faceLists) {
    Document* doc = call.active();
    if (!doc) return nullptr;
    if (path.empty()) return call.fail(u"No export path"), nullptr;
    if (!writeLinkFile(toUtf8(path), *doc, faceLists, call->warnings))
        return call.fail(u"Cannot write " + path), nullptr;
    return giveList({path});
}

// A path without a slash comes back whole: /tmp/a.txt gives a.txt, and a.txt stays a.txt.
std::u16string baseName(const std::u16string& path) {
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool isDirectory(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

TVCADLINK_API TvCadText getInterfaceName() {
    Call call(u"getInterfaceName", u"");
#ifdef TVCADLINK_THROWING_NAME
    // The call is already logged at this point, and unwinding destroys the Call, which releases
    // the lock for later entries.
    throw std::runtime_error("tvcadlink: no CAD program");
#else
    return giveText(u"tvcadlink");
#endif
}

#if !defined(TVCADLINK_MINIMAL) && !defined(TVCADLINK_NO_FEATUREVERSION)
TVCADLINK_API int queryFeatureVersion(TvCadText feature) {
    Call call(u"queryFeatureVersion", quoted(feature));
    const std::u16string f = text(feature);
#ifdef TVCADLINK_PARAMINFO_V1
    // These numbers go with the record form in getParameterInfo: the same macro leaves the
    // description out there, so both places must change together.
    const int parameterInfo = 1, warnings = 0, details = 0;
#else
    const int parameterInfo = 2, warnings = 1, details = 1;
#endif
    if (f == u"getGeomUnit") return 2;
    if (f == u"getParameterInfo") return parameterInfo;
    if (f == u"exportModel") return TVCADLINK_EXPORT_VERSION;
    if (f == u"getLastWarnings") return warnings;
    if (f == u"getLastErrorDetails") return details;
    // An unknown or null feature name yields 0 and sets no error.
    return 0;
}
#endif

#if !defined(TVCADLINK_MINIMAL) && !defined(TVCADLINK_NO_FEATURETYPE)
TVCADLINK_API TvCadText queryFeatureType(TvCadText feature) {
    Call call(u"queryFeatureType", quoted(feature));
#ifdef TVCADLINK_WRONG_VERSION
    const char16_t* version = u"TAVREL54";
#else
    const char16_t* version = u"TAVREL55";
#endif
    // Any other feature gives null without an error text, so null here means "not known" rather
    // than a failure.
    return text(feature) == u"tavrelVersion" ? giveText(version) : nullptr;
}
#endif

#ifndef TVCADLINK_MINIMAL
TVCADLINK_API TvCadText getConfigurationProperties() {
    Call call(u"getConfigurationProperties", u"");
    std::vector<std::u16string> p = {u"interface=tvcadlink", u"compat=" + ascii(std::to_string(call->compat)),
                                     u"objectTypeFilter=" + ascii(std::to_string(call->objectTypeFilter)),
                                     u"assocFlags=" + ascii(std::to_string(call->assocFlags)),
                                     u"materialProps=" + ascii(std::to_string(call->materialProps))};
    // The folder is listed only once setTempDir has accepted one.
    if (!call->tempDir.empty()) p.push_back(u"tempDir=" + call->tempDir);
    return giveList(p);
}

// Tries the names in the caller's order and takes the first open document whose name or path
// equals one, so an earlier name wins over a later one. Empty and null names are skipped, as an
// empty text must not match. Without a match the active document stays.
TVCADLINK_API int selectDocument(int count, const TvCadText* names) {
    Call call(u"selectDocument", ascii(std::to_string(count)) + u", " + listText(count, names));
    for (int i = 0; names && i < count; ++i) {
        const std::u16string n = text(names[i]);
        for (size_t d = 0; d < call->documents.size(); ++d) {
            if (!n.empty() && (call->documents[d].name == n || call->documents[d].path == n)) {
                call->active = static_cast<int>(d);
                return 1;
            }
        }
    }
    return call.fail(u"No such document");
}

TVCADLINK_API TvCadText getActiveDocument(bool withPath) {
    Call call(u"getActiveDocument", withPath ? u"true" : u"false");
    // No active document is an ordinary answer here, an empty list without an error, which is why
    // call.active() is not used.
    if (call->active < 0) return giveList({});
    const Document& d = call->documents[call->active];
    return withPath ? giveList({d.name, d.path}) : giveList({d.name});
}
#endif

#if !defined(TVCADLINK_NO_SETEQUATIONS)
// Works in two passes: all names are looked up first, and values are written only if none is
// unknown. One bad name thus leaves the whole model as it was, and the details list every unknown
// name.
TVCADLINK_API int setEquations(int count, const TvCadText* names, const TvCadText* values) {
    Call call(u"setEquations",
              ascii(std::to_string(count)) + u", " + listText(count, names) + u", " + listText(count, values));
    Document* doc = call.active();
    if (!doc) return 0;
    std::vector<std::u16string> unknown;
    std::vector<Parameter*> targets;
    for (int i = 0; i < count && names && values; ++i) {
        Parameter* found = nullptr;
        // The search does not stop at a hit, so of several parameters with the same name the last
        // one is used; getParameterInfo looks names up in the same way.
        for (Parameter& p : doc->model.parameters)
            if (p.name == text(names[i])) found = &p;
        if (!found) unknown.push_back(text(names[i]));
        // Null is pushed too, which keeps targets in step with values. It is never followed,
        // because any null also put a name into unknown. The pointers hold since no parameter is
        // added in between.
        targets.push_back(found);
    }
    if (!unknown.empty()) return call.fail(u"Unknown parameter", unknown);
    for (size_t i = 0; i < targets.size(); ++i) {
        targets[i]->value = text(values[i]);
        // An empty value is stored all the same, and the call still returns 1.
        if (targets[i]->value.empty()) call->warnings.push_back(u"Parameter " + targets[i]->name + u" has no value");
    }
    return 1;
}
#endif

#ifndef TVCADLINK_NO_GEOMUNIT
// Angles (kind 2) are in radians whatever is open. Kind 1 needs a document: without one the result
// is an empty text with the error set, whereas an unknown kind returns null.
TVCADLINK_API TvCadText getGeomUnit(int kind) {
    Call call(u"getGeomUnit", ascii(std::to_string(kind)));
    if (kind == 2) return giveText(u"rad");
    if (kind != 1) return call.fail(u"Unknown unit kind"), nullptr;
    Document* doc = call.active();
    return giveText(doc ? doc->model.unit : u"");
}
#endif

#ifndef TVCADLINK_MINIMAL
TVCADLINK_API void setCompat(int value) {
    storeSetting(u"setCompat", &State::compat, value);
}

TVCADLINK_API void setObjectTypeFilter(int value) {
    storeSetting(u"setObjectTypeFilter", &State::objectTypeFilter, value);
}

TVCADLINK_API void setAssocFlags(int value) {
    storeSetting(u"setAssocFlags", &State::assocFlags, value);
}

TVCADLINK_API void setMaterialProps(int value) {
    storeSetting(u"setMaterialProps", &State::materialProps, value);
}

TVCADLINK_API TvCadText exportModel3(TvCadText path, bool faceLists) {
    Call call(u"exportModel3", quoted(path) + (faceLists ? u", true" : u", false"));
    return exportTo(call, text(path), faceLists);
}

TVCADLINK_API TvCadText exportModel2(TvCadText path) {
    Call call(u"exportModel2", quoted(path));
    return exportTo(call, text(path), false);
}
#endif

TVCADLINK_API TvCadText exportModel() {
    Call call(u"exportModel", u"");
    Document* doc = call.active();
    if (!doc) return nullptr;
    // Unlike exportModel2 and exportModel3 this entry takes no path, so setTempDir must have
    // succeeded before.
    if (call->tempDir.empty()) return call.fail(u"No temporary folder"), nullptr;
    std::u16string stem = doc->name;
    const size_t dot = stem.rfind(u'.');
    // Cuts the last extension alone, and not a dot in first place, which would leave an empty
    // stem: a.b.c becomes a.b.txt, while .part becomes .part.txt.
    if (dot != std::u16string::npos && dot > 0) stem.resize(dot);
    return exportTo(call, call->tempDir + u"/" + stem + u".txt", false);
}

#ifndef TVCADLINK_MINIMAL
// Null names asks for all parameters in model order; otherwise the records follow the order of the
// request. Unknown names do not fail the call: they are left out and reported through message.
// *message is read for the log, so the caller must set it to null or a valid text beforehand.
TVCADLINK_API TvCadText getParameterInfo(TvCadText names, TvCadText* message) {
    Call call(u"getParameterInfo",
              multiText(names) + u", " + (message ? (*message ? quoted(*message) : u"*null") : u"null"));
    Document* doc = call.active();
    if (!doc) return nullptr;
    std::vector<const Parameter*> chosen;
    std::vector<std::u16string> unknown;
    if (!names) {
        for (const Parameter& p : doc->model.parameters) chosen.push_back(&p);
    } else {
        for (TvCadText n = names; *n;) {
            const std::u16string name(n);
            n += name.size() + 1;
            const Parameter* found = nullptr;
            for (const Parameter& p : doc->model.parameters)
                if (p.name == name) found = &p;
            if (found)
                chosen.push_back(found);
            else
                unknown.push_back(name);
        }
    }
    // Without unknown names *message is left as the caller set it, so a caller detects a report by
    // passing in a null pointer.
    if (!unknown.empty() && message) {
        std::u16string& text = threadBuffers().message;
        text = u"Unknown parameters:";
        for (const std::u16string& u : unknown) text += u" " + u;
        *message = text.c_str();
    }
    std::u16string records;
    for (const Parameter* p : chosen) {
        // Values, units and descriptions may be empty, so a reader must step through fixed groups
        // of strings and cannot stop at the first empty one. Name w, value 5, unit mm and no
        // description give w\05\0mm\0\0.
        records += p->name + u'\0' + p->value + u'\0' + p->unit + u'\0';
#ifndef TVCADLINK_PARAMINFO_V1
        records += p->description + u'\0';
#endif
    }
    // Closes the list with an empty string where the next name would stand; with no records this
    // terminator is all there is.
    records += u'\0';
    Buffers& b = threadBuffers();
    b.result = std::move(records);
    return b.result.data();
}
#endif

TVCADLINK_API TvCadText getLastError() {
    Call call(u"getLastError", u"", false);
    return giveText(call->lastError);
}

#ifndef TVCADLINK_MINIMAL
TVCADLINK_API TvCadText getLastWarnings() {
    Call call(u"getLastWarnings", u"", false);
    return giveList(call->warnings);
}

TVCADLINK_API TvCadText getLastErrorDetails() {
    Call call(u"getLastErrorDetails", u"", false);
    return giveList(call->details);
}

// Drops the documents but keeps the settings, the temporary folder and the call log.
TVCADLINK_API void terminateQL() {
    Call call(u"terminateQL", u"");
    call->documents.clear();
    call->active = -1;
}
#endif

// The document is read into a local first and joins the list only when complete, so a failed open
// changes neither the list nor the active document. Opening a path twice makes two documents, of
// which selectDocument finds the earlier.
TVCADLINK_API int openModel(TvCadText path) {
    Call call(u"openModel", quoted(path));
    const std::u16string p = text(path);
    Document doc{baseName(p), p, {}};
    std::vector<std::u16string> details;
    if (p.empty() || !readModel(toUtf8(p), doc.model, details))
        return call.fail(u"Cannot open model " + p, details);
    call->documents.push_back(std::move(doc));
    call->active = static_cast<int>(call->documents.size()) - 1;
    return 1;
}

#ifndef TVCADLINK_MINIMAL
// Writes the model to the given path, but the document keeps the name and path it was opened with,
// so selectDocument still finds it by those.
TVCADLINK_API int saveModel(TvCadText path) {
    Call call(u"saveModel", quoted(path));
    Document* doc = call.active();
    if (!doc) return 0;
    const std::u16string p = text(path);
    if (p.empty() || !writeModel(toUtf8(p), doc->model)) return call.fail(u"Cannot save model " + p);
    return 1;
}

TVCADLINK_API int tvcadlinkClose() {
    Call call(u"close", u"");
    if (!call.active()) return 0;
    call->documents.erase(call->documents.begin() + call->active);
    // The last remaining document becomes active, whichever was closed. With A, B and C open and A
    // active, closing leaves B and C with index 1, so C is active; closing the only document gives
    // -1.
    call->active = static_cast<int>(call->documents.size()) - 1;
    return 1;
}

// Succeeds with nothing open as well, unlike tvcadlinkClose.
TVCADLINK_API int quit() {
    Call call(u"quit", u"");
    call->documents.clear();
    call->active = -1;
    return 1;
}

TVCADLINK_API int setTempDir(TvCadText dir) {
    Call call(u"setTempDir", quoted(dir));
    const std::u16string d = text(dir);
    // An empty or null text fails here too, so a folder once set can be replaced but not cleared;
    // on failure the previous one stays.
    if (!isDirectory(toUtf8(d))) return call.fail(u"No such folder " + d);
    call->tempDir = d;
    return 1;
}
#endif

// Locks the state directly instead of making a Call, so taking the log neither adds an entry to it
// nor resets the last error.
TVCADLINK_API TvCadText tvcadlinkTakeCallLog() {
    State& s = sharedState();
    std::lock_guard<std::mutex> guard(s.lock);
    std::vector<std::u16string> log;
    // Swapping with an empty list hands over the entries and clears the shared log in one step
    // under the lock, so each entry is delivered once.
    log.swap(s.callLog);
    return giveList(log);
}
