// QuillonTextFileData, the tables of the text file that a CAD link writes: identifier maps
// per block, attribute names, colour flags and unchanged bodies.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qnhashmap.h"
#include "tvutil_export.h"

// The members are the interface: the code that translates the CAD model reads them directly.
// The file falls into blocks: block 0 holds the records before the first "BodyName: " or
// "KeyPrefix: " record, and each such record opens the next block. The four per-block lists
// hold one table per block; a copy shares these tables with the original (shared pointers).
class TVUTIL_API QuillonTextFileData {
public:
    using IdMap = std::map<int, std::pair<int, int>>;  // CAD id -> (first, second number)
    using IdListMap = QnHashMap<>;                     // sorted id list -> (first, second)

    std::string containerAttribName;
    std::string containerAttribValue;
    std::string assocAttribName;
    std::string identifierAttribName;
    bool hasEdgeColorAttrib = false;
    bool hasColorAttrib = false;
    bool trueColor = false;  // the colour attribute is "truecolor" rather than "color"
    std::string prefixedAttribName;
    bool checkMissingPSIDs = false;
    std::set<std::string> unchangedBodyNames;
    std::set<std::string> unchangedBodyIds;
    bool hasBodyName = false;
    bool hasKeyPrefix = false;
    std::map<std::string, int> blockIndex;  // body name or key prefix -> block; "" -> 0
    std::vector<std::shared_ptr<IdMap>> faceIds;
    std::vector<std::shared_ptr<IdMap>> edgeIds;
    std::vector<std::shared_ptr<IdMap>> vertexIds;
    std::vector<std::shared_ptr<IdListMap>> faceIdLists;

    // Reads the file into this object, which is emptied first. Lines end at a line feed (one
    // carriage return before it is dropped); a last line without one is read too. Throws
    // qnbase::Exception from "tvqlutil": "Cannot_open_file" (detail the file name) when the
    // file cannot be opened or read; "Internal_error_translating_CAD_model" with the detail
    // "BodyName and KeyPrefix cannot be combined.", "Unknown EdgeColorAttribName",
    // "Unknown ColorAttribName" or "Duplicated ID: <id>" (ids are unique per block and kind
    // unless allowDuplicateIds). After a throw the object holds what the lines before the
    // failing one set.
    void parseFile(const std::u16string& fileName, bool allowDuplicateIds);
    // The same on an open stream, which is read to its end; a read error throws
    // "Cannot_open_file" with the detail sourceName.
    void parse(std::istream& in, bool allowDuplicateIds, const std::u16string& sourceName);
};
