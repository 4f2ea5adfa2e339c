// The CAD interface library tvcadlink (stand-in): 25 entries with C linkage over CAD models
// of its own, each open model a document.
//
// Strings are zero-terminated UTF-16; a list is a multi-string (each string zero-terminated,
// one more zero at the end). A returned pointer stays valid until the next call on the same
// thread. The models are shared by all threads (one lock); the last error, its details and
// the warnings belong to the last call that was not one of the three getters.
//
// Model file (UTF-8 text, lines ended by a line feed, fields separated by one tab):
//   tvcadmodel<TAB>1                                   first line
//   unit<TAB><length unit>                             e.g. mm; "m" when absent
//   param<TAB><name><TAB><value><TAB><unit><TAB><description>
//   body<TAB><name>[<TAB>unchanged]                    opens a body
//   face<TAB><id><TAB><a><TAB><b>[<TAB><edge id>]...   of the last body
//   edge<TAB><id><TAB><a><TAB><b>
//   vertex<TAB><id><TAB><a><TAB><b>
// Empty lines are skipped; any other line makes openModel fail with the line in the details.
//
// CAD link text file (written by the exports): the attribute records "ContainerAttribName: ",
// "ContainerAttribValue: " (the document name), "AssocAttribName: ", "IdentifierAttribName: ",
// "PrefixedAttribName: ", "CheckMissingPSIDs: true", then per body "BodyName: <name>",
// "UnchangedBodyId: BodyName$<name>" for an unchanged body, and its "FaceId: ", "EdgeId: "
// and "VertexId: " records "a, b, id". The list form (exportModel3 with flag true) writes
// "EdgeColorAttribName: color" first and each face as "FaceId: a, b, <its edge ids>".
//
// Feature versions: "getGeomUnit" 2, "getParameterInfo" 2, "exportModel" 3,
// "getLastWarnings" 1, "getLastErrorDetails" 1, every other feature 0. The feature type of
// "tavrelVersion" is "TAVREL55"; any other feature has none (null).
#pragma once

#define TVCADLINK_API extern "C" __attribute__((visibility("default")))

using TvCadText = const char16_t*;

// The interface's name, "tvcadlink".
TVCADLINK_API TvCadText getInterfaceName();
TVCADLINK_API int queryFeatureVersion(TvCadText feature);
TVCADLINK_API TvCadText queryFeatureType(TvCadText feature);
// "interface=tvcadlink", "compat=<n>", "objectTypeFilter=<n>", "assocFlags=<n>",
// "materialProps=<n>" and, once set, "tempDir=<dir>".
TVCADLINK_API TvCadText getConfigurationProperties();
// The first of the count names that names an open document (its file name or its path)
// becomes the active document; 0 when none does.
TVCADLINK_API int selectDocument(int count, const TvCadText* names);
// The active document's name, and with flag its path too; empty without one.
TVCADLINK_API TvCadText getActiveDocument(bool withPath);
// Sets the value of each named parameter of the active document; an unknown name changes
// nothing and fails ("Unknown parameter", the unknown names in the details). An empty value
// is set with a warning.
TVCADLINK_API int setEquations(int count, const TvCadText* names, const TvCadText* values);
// Kind 1: the active document's length unit; kind 2: "rad"; other kinds null, with an error.
TVCADLINK_API TvCadText getGeomUnit(int kind);
TVCADLINK_API void setCompat(int value);
TVCADLINK_API void setObjectTypeFilter(int value);
TVCADLINK_API void setAssocFlags(int value);
TVCADLINK_API void setMaterialProps(int value);
// Write the active document's CAD link text file and return the files written; null on
// failure. exportModel writes "<document stem>.txt" into the folder of setTempDir.
TVCADLINK_API TvCadText exportModel3(TvCadText path, bool faceLists);
TVCADLINK_API TvCadText exportModel2(TvCadText path);
TVCADLINK_API TvCadText exportModel();
TVCADLINK_API TvCadText getParameterInfo(TvCadText names, TvCadText* message);
// "" after a call that succeeded.
TVCADLINK_API TvCadText getLastError();
TVCADLINK_API TvCadText getLastWarnings();
TVCADLINK_API TvCadText getLastErrorDetails();
// Closes every document.
TVCADLINK_API void terminateQL();
// Opens a model file as a new document, which becomes the active one.
TVCADLINK_API int openModel(TvCadText path);
TVCADLINK_API int saveModel(TvCadText path);
// The entry "close" (the C name would clash with the system's close): closes the active
// document; the last opened one left becomes active.
TVCADLINK_API int tvcadlinkClose() __asm__("close");
// Closes every document.
TVCADLINK_API int quit();
// The folder must exist.
TVCADLINK_API int setTempDir(TvCadText dir);

// Test only: the calls since the last take, one string each, e.g.
// getParameterInfo(["a", "c"], "") or exportModel3("/tmp/m.txt", true); then clears them.
// A null string argument shows as null, a list as [...].
TVCADLINK_API TvCadText tvcadlinkTakeCallLog();
