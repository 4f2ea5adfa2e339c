// QnCadConnection, a connection to a CAD program through a CAD interface library loaded by
// name at run time.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "qnvecalloc.h"
#include "tvutil_export.h"

namespace qnbase {
class QnLib;
}

// The library's entry points are looked up once, at construction; implementations offer
// different subsets and report versions of some features, which the connection reads on the
// first getInterfaceName that gets a name and adapts to. Strings cross the library boundary as
// zero-terminated UTF-16; lists as multi-strings (each string zero-terminated, one more zero
// at the end). Lists returned by the library are appended to the caller's list. No lock is
// taken: calls from several threads reach the library at the same time.
// Failures are qnbase::Exception from "qncadconnection": "Unsupported_operation" for an
// operation whose entry the library lacks ("<name> not supported by this implementation of
// the CAD interface.") and for a library of the wrong version ("Incorrect version");
// "Tavrel_assertion_failure" for getConfigurationProperties, selectDocument and
// getActiveDocument without their entries and for setEquations with fewer values than names.
class TVUTIL_API QnCadConnection {
public:
    using StringList = qnvec::Vector<std::u16string>;

    // Loads libraryName (UTF-8; mapped through qnbase::libraryFileName) and looks up its
    // entries. Never throws: a library that cannot be loaded, or that lacks one of the
    // required entries "getInterfaceName", "setEquations", "getGeomUnit" and "getLastError"
    // (which also ends the lookup), gives a connection whose getInterfaceName is empty.
    explicit QnCadConnection(const std::string& libraryName);
    // Unloads the library when no other holder keeps it; calls no entry.
    ~QnCadConnection();
    QnCadConnection(const QnCadConnection&) = delete;
    QnCadConnection& operator=(const QnCadConnection&) = delete;

    // The interface name, or empty when the library is unusable or returns no name (also when
    // its "getInterfaceName" throws). A name read for the first time reads the feature
    // versions; then "Incorrect version" is thrown unless the feature type of "tavrelVersion"
    // is "TAVREL55".
    std::u16string getInterfaceName();
    // The library's answer; 0 without the entry.
    int queryFeatureVersion(const std::u16string& feature);
    // The library's answer; empty without the entry (or for a null answer).
    std::u16string queryFeatureType(const std::u16string& feature);
    void getConfigurationProperties(StringList& list);
    bool selectDocument(const StringList& names);
    void getActiveDocument(bool flag, StringList& list);
    // Element i of names is set to element i of values; values needs at least as many elements.
    bool setEquations(const StringList& names, const StringList& values);
    // Kind 2 answers "deg" without asking a library whose "getGeomUnit" version is below 2.
    std::u16string getGeomUnit(int kind);
    void setCompat(int value);
    void setObjectTypeFilter(int value);
    void setAssocFlags(int value);
    void setMaterialProps(int value);
    // Exports through "exportModel3" (path, flag), else "exportModel2" (path), else the plain
    // "exportModel" (into the library's own folder); appends the files written.
    void exportModel(StringList& list, const std::u16string& path, bool flag);
    // True when the export writes a CAD link text file ("exportModel3" or "exportModel2").
    bool usesCadIdsFile() const;
    // Appends each parameter record's name, second, third and fourth field to list1..list4
    // (list4 gets "0" below version 2), for the named parameters (empty names left out) or for
    // all when names is empty; message gets the library's message. False, touching nothing,
    // when the library offers no "getParameterInfo" (version 0); false for a null answer.
    bool getParameterInfo(const StringList& names, StringList& list1, StringList& list2, StringList& list3,
                          StringList& list4, std::u16string& message);
    // The library's last error text; empty for none or without the entry.
    std::u16string getLastError();
    // Replace the list's content with the library's; left empty without the entry.
    void getLastWarnings(StringList& list);
    void getLastErrorDetails(StringList& list);
    // Calls "terminateQL" when present.
    void terminate();
    bool openModel(const std::u16string& path);
    bool saveModel(const std::u16string& path);
    bool close();
    bool quit();
    // True without the entry.
    bool setTempDir(const std::u16string& dir);

private:
    enum Entry {
        GetInterfaceName,
        QueryFeatureVersion,
        QueryFeatureType,
        GetConfigurationProperties,
        SelectDocument,
        GetActiveDocument,
        SetEquations,
        GetGeomUnit,
        SetCompat,
        SetObjectTypeFilter,
        SetAssocFlags,
        SetMaterialProps,
        ExportModel,
        ExportModel2,
        ExportModel3,
        GetParameterInfo,
        GetLastError,
        GetLastWarnings,
        GetLastErrorDetails,
        TerminateQL,
        OpenModel,
        SaveModel,
        Close,
        Quit,
        SetTempDir,
        EntryCount
    };

    void initVersionInfo();
    // The entry cast to its function type.
    template <class F>
    F* fn(Entry e) const {
        return reinterpret_cast<F*>(entries_[e]);
    }
    void setInt(Entry e, const char* name, int value);
    bool callWithPath(Entry e, const char* name, const std::u16string& path);

    void* entries_[EntryCount] = {};
    int geomUnitVersion_ = 0;
    int parameterInfoVersion_ = 0;
    int exportVersion_ = 0;
    int warningsVersion_ = 0;
    int errorDetailsVersion_ = 0;
    bool versionsRead_ = false;
    std::once_flag versionsOnce_;
    std::shared_ptr<qnbase::QnLib> lib_;
};
