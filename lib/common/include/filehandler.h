// qnbase::FileHandler, which saves and loads native files, and qnbase::RecordFactory, which
// turns their object records into objects.
#pragma once

#include <memory>
#include <string>

#include "jnifwd.h"
#include "prop.h"
#include "qnvecalloc.h"
#include "serializable.h"
#include "tvutil_export.h"

namespace qnutil {
class RunInfo;
}  // namespace qnutil

namespace qnbase {

// Makes the object of one record of a native file. The default reads it with
// Serializable::deserializePolymorphic and ignores type, run information and outProp; a
// replacement may use them (outProp is kept as that object's output property list).
class TVUTIL_API RecordFactory {
public:
    virtual ~RecordFactory();
    virtual std::shared_ptr<Serializable> create(Serializable::RecordType type, ISerialStream& is,
                                                 qnutil::RunInfo& info, Prop& outProp);
};

struct FileImpl;

using SerializablePtrVector = qnvec::Vector<std::shared_ptr<Serializable>>;
using WideStringVector = qnvec::Vector<std::u16string>;

// A native file: a text file (extension ".kvntxt" or ".qna", A to Z case ignored, taken
// from the last '.' of the whole path), a binary file (any other extension, or none), or,
// for a handler made without a path, a binary byte stream through a Java QnLoad object.
// Copies share one implementation. A handler is used by one thread at a time.
//
// Keys thrown (file "filehandler"): "Cannot_open_native_file" (detail = the path),
// "Incompatible_native_file_version", "Error_parsing_file", "Unsupported_version",
// "Cannot_create_native_file_X#" followed by the UTF-8 path, "Error_writing_file"
// ("File" = the path) when written data does not reach the file. Stream, factory and
// object failures pass through unchanged.
class TVUTIL_API FileHandler {
public:
    // A file on disk.
    explicit FileHandler(const std::u16string& path);
    // The Java stream.
    FileHandler();
    FileHandler(const FileHandler& other) = default;
    FileHandler& operator=(const FileHandler& other) = default;
    FileHandler& operator=(FileHandler&& other) noexcept = default;
    ~FileHandler();

    // Reads the file with the record factory current at the call (the default one when none
    // is set), reporting one progress level per object. env and obj are used only without a
    // path. Objects read before a failure stay in the handler.
    void load(qnutil::RunInfo& info, JNIEnv* env, jobject& obj);
    // Writes to the Java stream without a path, else as the path overload; then releases
    // the objects held.
    void save(qnutil::RunInfo& info, JNIEnv* env, jobject& obj, const SerializablePtrVector& objects,
              const WideStringVector& tags, Prop& prop);
    // Writes the file at the path: everything goes to a new file beside the target (links
    // followed, the target's permissions kept), which replaces the target only once it is
    // complete, so a failed save leaves the previous file as it was. The objects are kept
    // until releaseObjs or the next load or save. prop is passed to every serialize. Tag
    // units are cut to their low 8 bits.
    void save(qnutil::RunInfo& info, const SerializablePtrVector& objects, const WideStringVector& tags, Prop& prop);

    const SerializablePtrVector& getObjs() const;
    const qnvec::Vector<std::string>& getClassIDs() const;
    const WideStringVector& getTags() const;
    // The output property list of object i; an i outside the objects read throws
    // "Index_out_of_range" ("Index").
    const Prop& getOutProp(int i) const;
    // Drops the objects; class identifiers, tags and property lists stay.
    void releaseObjs();

    // Replaces the record factory of every later load (initialisation only: not locked).
    static void setFactory(std::shared_ptr<RecordFactory>& factory);

private:
    static std::shared_ptr<RecordFactory> factory;
    std::shared_ptr<FileImpl> impl_;
};

}  // namespace qnbase
