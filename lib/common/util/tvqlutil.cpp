// The reader of the CAD link text file.
#include "tvqlutil.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <istream>
#include <string_view>

#include "exception.h"
#include "fileutil.h"

namespace {

constexpr std::string_view SEPARATOR = ", ";

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A decimal number as atoi reads it (white space, an optional sign, digits up to the first
// other character, 0 without digits), saturated at the int range.
int readInt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > limit) {
            v = limit;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
            break;
        }
    }
    return static_cast<int>(negative ? -v : v);
}

// Splits "first, second, rest" at the first two separators; false with fewer than two.
bool splitThree(std::string_view value, std::string_view& first, std::string_view& second, std::string_view& rest) {
    const size_t a = value.find(SEPARATOR);
    if (a == std::string_view::npos) return false;
    const size_t b = value.find(SEPARATOR, a + SEPARATOR.size());
    if (b == std::string_view::npos) return false;
    first = value.substr(0, a);
    second = value.substr(a + SEPARATOR.size(), b - a - SEPARATOR.size());
    rest = value.substr(b + SEPARATOR.size());
    return true;
}

struct Triple {
    int first, second, id;
};

bool readTriple(std::string_view value, Triple& t) {
    std::string_view a, b, c;
    if (!splitThree(value, a, b, c)) return false;
    t = {readInt(a), readInt(b), readInt(c)};
    return true;
}

// "first, second, x y z ...": the pieces between single blanks, sorted; no pieces when the
// remainder is empty.
bool readList(std::string_view value, int& first, int& second, qnvec::Vector<int>& list) {
    std::string_view a, b, rest;
    if (!splitThree(value, a, b, rest)) return false;
    first = readInt(a);
    second = readInt(b);
    list.clear();
    if (!rest.empty()) {
        for (;;) {
            const size_t blank = rest.find(' ');
            list.push_back(readInt(rest.substr(0, blank)));
            if (blank == std::string_view::npos) break;
            rest.remove_prefix(blank + 1);
        }
    }
    std::sort(list.begin(), list.end());
    return true;
}

bool takeKey(std::string_view line, std::string_view key, std::string_view& value) {
    if (line.size() < key.size() || std::memcmp(line.data(), key.data(), key.size()) != 0) return false;
    value = line.substr(key.size());
    return true;
}

[[noreturn]] void translationError(const char* detail) {
    QN_THROW("Internal_error_translating_CAD_model", detail);
}

bool colourIsTrue(std::string_view value, const char* unknownDetail) {
    if (value == "color") return false;
    if (value == "truecolor") return true;
    translationError(unknownDetail);
}

// The reading state of one parse: the current block's tables. A failing record changes
// nothing: its checks come before its first change.
class Reader {
public:
    Reader(QuillonTextFileData& data, bool allowDuplicateIds) : d_(data), allowDuplicates_(allowDuplicateIds) {
        d_.blockIndex[std::string()] = 0;
        openBlock();
    }

    void line(std::string_view line);

private:
    void openBlock() {
        d_.faceIds.push_back(std::make_shared<QuillonTextFileData::IdMap>());
        d_.edgeIds.push_back(std::make_shared<QuillonTextFileData::IdMap>());
        d_.vertexIds.push_back(std::make_shared<QuillonTextFileData::IdMap>());
        d_.faceIdLists.push_back(std::make_shared<QuillonTextFileData::IdListMap>());
        faces_ = d_.faceIds.back().get();
        edges_ = d_.edgeIds.back().get();
        vertices_ = d_.vertexIds.back().get();
        faceLists_ = d_.faceIdLists.back().get();
    }

    // A new block named value; mine is the flag of this record kind, other the other kind's.
    void startBlock(std::string_view value, bool& mine, bool other) {
        if (other) translationError("BodyName and KeyPrefix cannot be combined.");
        mine = true;
        ++block_;
        d_.blockIndex[std::string(value)] = block_;
        openBlock();
    }

    // Ids of one block and kind are the keys of that kind's map in the block, so the maps
    // themselves tell a duplicate.
    void checkFree(const QuillonTextFileData::IdMap& map, int id) const {
        if (!allowDuplicates_ && map.count(id) != 0) {
            const std::string detail = "Duplicated ID: " + std::to_string(id);
            QN_THROW("Internal_error_translating_CAD_model", detail);
        }
    }

    static void put(QuillonTextFileData::IdMap& map, const Triple& t) {
        map.insert_or_assign(t.id, std::pair<int, int>(t.first, t.second));
    }

    // One id record of a single kind: false when the value is not three numbers.
    bool idRecord(std::string_view value, QuillonTextFileData::IdMap& map) {
        Triple t;
        if (!readTriple(value, t)) return false;
        const auto [it, inserted] = map.try_emplace(t.id, t.first, t.second);
        if (!inserted) {
            checkFree(map, t.id);
            it->second = {t.first, t.second};
        }
        return true;
    }

    QuillonTextFileData& d_;
    const bool allowDuplicates_;
    int block_ = 0;
    QuillonTextFileData::IdMap* faces_ = nullptr;
    QuillonTextFileData::IdMap* edges_ = nullptr;
    QuillonTextFileData::IdMap* vertices_ = nullptr;
    QuillonTextFileData::IdListMap* faceLists_ = nullptr;
    qnvec::Vector<int> list_;
};

void Reader::line(std::string_view line) {
    std::string_view v;
    if (line.empty()) return;
    // Records are tried in a fixed order; a record whose value does not fit its key's form
    // falls through to the later keys.
    switch (line[0]) {
        case 'B':
            if (takeKey(line, "BodyName: ", v)) return startBlock(v, d_.hasBodyName, d_.hasKeyPrefix);
            break;
        case 'K':
            if (takeKey(line, "KeyPrefix: ", v)) return startBlock(v, d_.hasKeyPrefix, d_.hasBodyName);
            break;
        case 'E':
            if (takeKey(line, "EntityId: ", v)) {
                Triple t;
                if (readTriple(v, t)) {
                    checkFree(*vertices_, t.id);
                    checkFree(*edges_, t.id);
                    checkFree(*faces_, t.id);
                    put(*faces_, t);
                    put(*edges_, t);
                    put(*vertices_, t);
                    return;
                }
            }
            if (takeKey(line, "EdgeId: ", v) && idRecord(v, *edges_)) return;
            if (takeKey(line, "EdgeColorAttribName: ", v)) {
                d_.trueColor = colourIsTrue(v, "Unknown EdgeColorAttribName");
                d_.hasEdgeColorAttrib = true;
                return;
            }
            break;
        case 'F':
            if (takeKey(line, "FaceId: ", v)) {
                if (!d_.hasEdgeColorAttrib) {
                    if (idRecord(v, *faces_)) return;
                } else {
                    int first, second;
                    if (readList(v, first, second, list_)) {
                        // The first record of a list keeps its numbers.
                        faceLists_->insert(list_, std::pair<int, int>(first, second));
                        return;
                    }
                }
            }
            break;
        case 'V':
            if (takeKey(line, "VertexId: ", v) && idRecord(v, *vertices_)) return;
            break;
        case 'C':
            if (takeKey(line, "ContainerAttribName: ", v)) {
                d_.containerAttribName = v;
            } else if (takeKey(line, "ContainerAttribValue: ", v)) {
                d_.containerAttribValue = v;
            } else if (takeKey(line, "ColorAttribName: ", v)) {
                d_.trueColor = colourIsTrue(v, "Unknown ColorAttribName");
                d_.hasColorAttrib = true;
            } else if (takeKey(line, "CheckMissingPSIDs: ", v)) {
                d_.checkMissingPSIDs = v == "true";
            }
            break;
        case 'A':
            if (takeKey(line, "AssocAttribName: ", v)) d_.assocAttribName = v;
            break;
        case 'I':
            if (takeKey(line, "IdentifierAttribName: ", v)) d_.identifierAttribName = v;
            break;
        case 'P':
            if (takeKey(line, "PrefixedAttribName: ", v)) d_.prefixedAttribName = v;
            break;
        case 'U':
            if (takeKey(line, "UnchangedBodyId: ", v)) {
                constexpr std::string_view prefix = "BodyName$";
                if (v.substr(0, prefix.size()) == prefix)
                    d_.unchangedBodyNames.emplace(v.substr(prefix.size()));
                else
                    d_.unchangedBodyIds.emplace(v);
            }
            break;
        default:
            break;
    }
}

}  // namespace

void QuillonTextFileData::parse(std::istream& in, bool allowDuplicateIds, const std::u16string& sourceName) {
    *this = QuillonTextFileData();
    Reader reader(*this, allowDuplicateIds);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        reader.line(line);
    }
    if (in.bad()) QN_THROW("Cannot_open_file", sourceName);
}

void QuillonTextFileData::parseFile(const std::u16string& fileName, bool allowDuplicateIds) {
    std::ifstream in;
    qn::openstream(in, fileName, std::ios::in);
    if (!in) QN_THROW("Cannot_open_file", fileName);
    parse(in, allowDuplicateIds, fileName);
}
