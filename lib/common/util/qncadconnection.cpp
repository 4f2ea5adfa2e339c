// QnCadConnection: entry lookup, version adaptation and the calls into the CAD interface library.
#include "qncadconnection.h"

#include <cxxabi.h>

#include <string_view>
#include <vector>

#include "exception.h"
#include "qnlib.h"

namespace {

using StringList = QnCadConnection::StringList;

// The entries in lookup order, each with its slot in the connection's table. The
// getParameterInfo entry is looked up after getLastErrorDetails and terminateQL.
struct EntryName {
    const char* name;
    int slot;
    bool required;
};
constexpr EntryName LOOKUP_ORDER[] = {
    {"getInterfaceName", 0, true}, {"queryFeatureVersion", 1, false}, {"queryFeatureType", 2, false},
    {"getConfigurationProperties", 3, false}, {"selectDocument", 4, false}, {"getActiveDocument", 5, false},
    {"setEquations", 6, true}, {"getGeomUnit", 7, true}, {"setCompat", 8, false},
    {"setObjectTypeFilter", 9, false}, {"setAssocFlags", 10, false}, {"setMaterialProps", 11, false},
    {"exportModel3", 14, false}, {"exportModel2", 13, false}, {"exportModel", 12, false},
    {"getLastError", 16, true}, {"getLastWarnings", 17, false}, {"getLastErrorDetails", 18, false},
    {"terminateQL", 19, false}, {"getParameterInfo", 15, false}, {"openModel", 20, false},
    {"saveModel", 21, false}, {"close", 22, false}, {"quit", 23, false}, {"setTempDir", 24, false},
};

using Text = const char16_t*;

std::u16string copyText(Text s) {
    return s ? std::u16string(s) : std::u16string();
}

// Appends the strings of a multi-string (null: none).
void appendMulti(Text s, StringList& list) {
    if (!s) return;
    while (*s) {
        std::u16string item(s);
        s += item.size() + 1;
        list.push_back(std::move(item));
    }
}

// Reads one zero-terminated string of a record and moves past it.
std::u16string takeString(Text& s) {
    std::u16string item(s);
    s += item.size() + 1;
    return item;
}

[[noreturn]] void unsupported(const char* operation) {
    const std::string detail = std::string(operation) + " not supported by this implementation of the CAD interface.";
    QN_THROW("Unsupported_operation", detail);
}

[[noreturn]] void missingEntry(const char* operation) {
    const std::string detail = std::string(operation) + " is missing in the CAD interface library.";
    QN_THROW("Tavrel_assertion_failure", detail);
}

// The library's array form of a list: pointers into the list's own strings, null when empty.
std::vector<Text> pointers(const StringList& list, size_t n) {
    std::vector<Text> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(list[i].c_str());
    return out;
}

}  // namespace

QnCadConnection::QnCadConnection(const std::string& libraryName) {
    try {
        lib_ = std::make_shared<qnbase::QnLib>(qnbase::libraryFileName(libraryName), true);
        for (const EntryName& e : LOOKUP_ORDER) {
            try {
                entries_[e.slot] = lib_->getSymbolAddress(e.name);
            } catch (const qnbase::Exception&) {
                if (e.required) break;
            }
        }
    } catch (const qnbase::Exception&) {
        // An unusable library shows as an empty interface name.
    }
}

QnCadConnection::~QnCadConnection() = default;

std::u16string QnCadConnection::getInterfaceName() {
    const bool exportPresent = entries_[ExportModel3] || entries_[ExportModel2] || entries_[ExportModel];
    if (!entries_[GetInterfaceName] || !entries_[SetEquations] || !entries_[GetLastError] || !entries_[OpenModel] ||
        !exportPresent)
        return std::u16string();
    Text name = nullptr;
    // A C++ exception out of the library is contained; a thread cancellation is not ours.
    try {
        name = fn<Text()>(GetInterfaceName)();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        name = nullptr;
    }
    if (!name) return std::u16string();
    std::u16string result(name);
    initVersionInfo();
    if (!entries_[ExportModel3] && !entries_[ExportModel2] && !entries_[ExportModel]) return std::u16string();
    if (queryFeatureType(u"tavrelVersion") != u"TAVREL55") QN_THROW("Unsupported_operation", "Incorrect version");
    return result;
}

void QnCadConnection::initVersionInfo() {
    std::call_once(versionsOnce_, [this] {
        if (versionsRead_) return;
        geomUnitVersion_ = queryFeatureVersion(u"getGeomUnit");
        parameterInfoVersion_ = queryFeatureVersion(u"getParameterInfo");
        exportVersion_ = queryFeatureVersion(u"exportModel");
        warningsVersion_ = queryFeatureVersion(u"getLastWarnings");
        errorDetailsVersion_ = queryFeatureVersion(u"getLastErrorDetails");
        if (exportVersion_ == 1) {
            entries_[ExportModel3] = nullptr;
            entries_[ExportModel2] = nullptr;
        } else if (exportVersion_ == 2) {
            entries_[ExportModel3] = nullptr;
        }
        if (warningsVersion_ <= 0) entries_[GetLastWarnings] = nullptr;
        if (errorDetailsVersion_ <= 0) entries_[GetLastErrorDetails] = nullptr;
        versionsRead_ = true;
    });
}

int QnCadConnection::queryFeatureVersion(const std::u16string& feature) {
    if (!entries_[QueryFeatureVersion]) return 0;
    return fn<int(Text)>(QueryFeatureVersion)(feature.c_str());
}

std::u16string QnCadConnection::queryFeatureType(const std::u16string& feature) {
    if (!entries_[QueryFeatureType]) return std::u16string();
    return copyText(fn<Text(Text)>(QueryFeatureType)(feature.c_str()));
}

void QnCadConnection::getConfigurationProperties(StringList& list) {
    if (!entries_[GetConfigurationProperties]) missingEntry("getConfigurationProperties");
    appendMulti(fn<Text()>(GetConfigurationProperties)(), list);
}

bool QnCadConnection::selectDocument(const StringList& names) {
    if (!entries_[SelectDocument]) missingEntry("selectDocument");
    const std::vector<Text> p = pointers(names, names.size());
    return fn<int(int, const Text*)>(SelectDocument)(static_cast<int>(p.size()), p.empty() ? nullptr : p.data()) != 0;
}

void QnCadConnection::getActiveDocument(bool flag, StringList& list) {
    if (!entries_[GetActiveDocument]) missingEntry("getActiveDocument");
    appendMulti(fn<Text(bool)>(GetActiveDocument)(flag), list);
}

bool QnCadConnection::setEquations(const StringList& names, const StringList& values) {
    if (values.size() < names.size()) {
        const qnbase::SizeParams counts{{"Names", names.size()}, {"Values", values.size()}};
        QN_THROW("Tavrel_assertion_failure", counts, "Fewer equation values than names");
    }
    if (!entries_[SetEquations]) unsupported("setEquations");
    const std::vector<Text> n = pointers(names, names.size());
    const std::vector<Text> v = pointers(values, names.size());
    const bool none = n.empty();
    return fn<int(int, const Text*, const Text*)>(SetEquations)(static_cast<int>(n.size()), none ? nullptr : n.data(),
                                                                  none ? nullptr : v.data()) != 0;
}

std::u16string QnCadConnection::getGeomUnit(int kind) {
    if (!entries_[GetGeomUnit]) unsupported("getGeomUnit");
    if (kind == 2 && geomUnitVersion_ < 2) return u"deg";
    return copyText(fn<Text(int)>(GetGeomUnit)(kind));
}

void QnCadConnection::setInt(Entry e, const char* name, int value) {
    if (!entries_[e]) unsupported(name);
    fn<void(int)>(e)(value);
}

void QnCadConnection::setCompat(int value) {
    setInt(SetCompat, "setCompat", value);
}

void QnCadConnection::setObjectTypeFilter(int value) {
    setInt(SetObjectTypeFilter, "setObjectTypeFilter", value);
}

void QnCadConnection::setAssocFlags(int value) {
    setInt(SetAssocFlags, "setAssocFlags", value);
}

void QnCadConnection::setMaterialProps(int value) {
    setInt(SetMaterialProps, "setMaterialProps", value);
}

void QnCadConnection::exportModel(StringList& list, const std::u16string& path, bool flag) {
    Text files;
    if (entries_[ExportModel3])
        files = fn<Text(Text, bool)>(ExportModel3)(path.c_str(), flag);
    else if (entries_[ExportModel2])
        files = fn<Text(Text)>(ExportModel2)(path.c_str());
    else if (entries_[ExportModel])
        files = fn<Text()>(ExportModel)();
    else
        unsupported("exportModel");
    appendMulti(files, list);
}

bool QnCadConnection::usesCadIdsFile() const {
    return entries_[ExportModel3] || entries_[ExportModel2];
}

bool QnCadConnection::getParameterInfo(const StringList& names, StringList& list1, StringList& list2,
                                       StringList& list3, StringList& list4, std::u16string& message) {
    if (!entries_[GetParameterInfo] || parameterInfoVersion_ <= 0) return false;
    std::u16string multi;
    for (const std::u16string& name : names) {
        if (name.empty()) continue;
        multi += name;
        multi += u'\0';
    }
    multi += u'\0';
    static const char16_t empty[] = u"";
    Text msg = empty;
    Text records = fn<Text(Text, Text*)>(GetParameterInfo)(names.empty() ? nullptr : multi.c_str(), &msg);
    message = copyText(msg);
    if (!records) return false;
    while (*records) {
        list1.push_back(takeString(records));
        list2.push_back(takeString(records));
        list3.push_back(takeString(records));
        list4.push_back(parameterInfoVersion_ >= 2 ? takeString(records) : std::u16string(u"0"));
    }
    return true;
}

std::u16string QnCadConnection::getLastError() {
    if (!entries_[GetLastError]) return std::u16string();
    return copyText(fn<Text()>(GetLastError)());
}

void QnCadConnection::getLastWarnings(StringList& list) {
    list.clear();
    if (entries_[GetLastWarnings]) appendMulti(fn<Text()>(GetLastWarnings)(), list);
}

void QnCadConnection::getLastErrorDetails(StringList& list) {
    list.clear();
    if (entries_[GetLastErrorDetails]) appendMulti(fn<Text()>(GetLastErrorDetails)(), list);
}

void QnCadConnection::terminate() {
    if (entries_[TerminateQL]) fn<void()>(TerminateQL)();
}

bool QnCadConnection::callWithPath(Entry e, const char* name, const std::u16string& path) {
    if (!entries_[e]) unsupported(name);
    return fn<int(Text)>(e)(path.c_str()) != 0;
}

bool QnCadConnection::openModel(const std::u16string& path) {
    return callWithPath(OpenModel, "openModel", path);
}

bool QnCadConnection::saveModel(const std::u16string& path) {
    return callWithPath(SaveModel, "saveModel", path);
}

bool QnCadConnection::close() {
    if (!entries_[Close]) unsupported("close");
    return fn<int()>(Close)() != 0;
}

bool QnCadConnection::quit() {
    if (!entries_[Quit]) unsupported("quit");
    return fn<int()>(Quit)() != 0;
}

bool QnCadConnection::setTempDir(const std::u16string& dir) {
    if (!entries_[SetTempDir]) return true;
    return fn<int(Text)>(SetTempDir)(dir.c_str()) != 0;
}
