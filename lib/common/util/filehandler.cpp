// Saving and loading native files in their text, binary and Java-stream forms.
#include "filehandler.h"

#include <fstream>
#include <string>

#include "exception.h"
#include "fileutil.h"
#include "javaserialstream.h"
#include "replacementfile.h"
#include "runinfo.h"
#include "runlog.h"
#include "serialstream.h"

namespace qnbase {

struct FileImpl {
    std::int32_t useJava = 0;
    std::u16string path;
    SerializablePtrVector objects;
    qnvec::Vector<std::string> classIds;
    WideStringVector tags;
    qnvec::Vector<Prop> outProps;
};

std::shared_ptr<RecordFactory> FileHandler::factory;

namespace {

bool isTextPath(const std::u16string& path) {
    auto dot = path.find_last_of(u'.');
    if (dot == std::u16string::npos) return false;
    std::u16string extension = path.substr(dot);
    tolower(extension);
    return extension == u".qna" || extension == u".kvntxt";
}

// The UTF-8 form of a path for messages and the operating system; empty when it has none.
std::string utf8Path(const std::u16string& path) {
    try {
        return *qn::UTF8String(path);
    } catch (const Exception&) {
        return std::string();
    }
}

[[noreturn]] void throwCannotCreate(const std::string& utf8) { QN_THROW("Cannot_create_native_file_X#" + utf8); }

void writeObjects(OSerialStream& os, qnutil::RunInfo& info, const SerializablePtrVector& objects,
                  const WideStringVector& tags, Prop& prop) {
    qnutil::RunLog log(info, true, false);
    log.init("", false);
    os.addComment("Created by Tavrel Korvane.");
    os.addComment("");
    os.addComment("Major & minor version");
    os << static_cast<unsigned>(Serializable::QNB_MAJOR_VERSION) << static_cast<unsigned>(Serializable::QNB_MINOR_VERSION);
    os.addComment("");
    os << static_cast<int>(tags.size());
    os.addComment("number of tags");
    os.addComment("Tags");
    for (const std::u16string& tag : tags) {
        std::string narrow(tag.size(), '\0');
        for (std::size_t k = 0; k < tag.size(); ++k) narrow[k] = static_cast<char>(tag[k] & 0xFF);
        os << narrow;
        os.addComment("");
    }
    os << static_cast<int>(objects.size());
    os.addComment("number of types");
    os.addComment("Types");
    for (std::size_t j = 0; j < objects.size(); ++j) {
        os << "obj";
        os.addComment("");
    }
    for (std::size_t j = 0; j < objects.size(); ++j) {
        os.addComment("");
        os.addComment("--------- Object " + std::to_string(j) + " ----------");
        os.addComment("");
        os << 0 << 0 << static_cast<int>(Serializable::RECORD_OBJECT);
        os.addComment("");
        objects[j]->serialize(os, prop);
    }
}

void checkObjects(const SerializablePtrVector& objects) {
    for (std::size_t j = 0; j < objects.size(); ++j)
        if (!objects[j]) QN_THROW("Invalid_argument", "Object", j);
}

RecordFactory& defaultFactory() {
    static RecordFactory instance;
    return instance;
}

}  // namespace

RecordFactory::~RecordFactory() = default;

std::shared_ptr<Serializable> RecordFactory::create(Serializable::RecordType, ISerialStream& is, qnutil::RunInfo&,
                                                    Prop&) {
    return Serializable::deserializePolymorphic(is);
}

FileHandler::FileHandler(const std::u16string& path) : impl_(std::make_shared<FileImpl>()) { impl_->path = path; }

FileHandler::FileHandler() : impl_(std::make_shared<FileImpl>()) { impl_->useJava = 1; }

FileHandler::~FileHandler() = default;

void FileHandler::load(qnutil::RunInfo& info, JNIEnv* env, jobject& obj) {
    auto read = [&](ISerialStream& is) {
        FileImpl& impl = *impl_;
        impl.objects.clear();
        impl.classIds.clear();
        impl.outProps.clear();
        RecordFactory& records = factory ? *factory : defaultFactory();
        qnutil::RunLog log(info, true, false);
        log.init("", false);
        int major = -1;
        int minor = -1;
        is >> major >> minor;
        if (major != static_cast<int>(Serializable::QNB_MAJOR_VERSION) ||
            minor != static_cast<int>(Serializable::QNB_MINOR_VERSION))
            QN_THROW("Incompatible_native_file_version");
        int nTags = 0;
        is >> nTags;
        if (nTags < 0) QN_THROW("Error_parsing_file");
        impl.tags.clear();
        std::string text;
        for (int t = 0; t < nTags; ++t) {
            is >> text;
            std::u16string tag(text.size(), u'\0');
            for (std::size_t k = 0; k < text.size(); ++k) tag[k] = static_cast<unsigned char>(text[k]);
            impl.tags.push_back(std::move(tag));
        }
        int nTypes = 0;
        is >> nTypes;
        if (nTypes != nTags) QN_THROW("Error_parsing_file");
        for (int t = 0; t < nTypes; ++t) is >> text;
        if (nTags > 0) log.setProgressScale(1.0 / nTags);
        for (int i = 1; i <= nTags; ++i) {
            qnutil::RunLog level(info, true, false);
            level.init("Parsing_object_X#" + std::to_string(i), false);
            level.setProgress(0.25);
            int recordVersion = -1;
            is >> recordVersion;
            if (recordVersion != 0) QN_THROW("Unsupported_version");
            int reserved = 0;
            int type = 0;
            is >> reserved >> type;
            Prop outProp;
            std::shared_ptr<Serializable> object =
                records.create(static_cast<Serializable::RecordType>(type), is, info, outProp);
            impl.classIds.push_back(object ? object->getClassID() : std::string());
            impl.objects.push_back(std::move(object));
            impl.outProps.push_back(outProp);
            level.setProgress(1.0);
        }
    };

    if (impl_->useJava) {
        if (!env) QN_THROW("Internal_error_callback");
        ISerialBinaryJavaStream is(env, obj);
        read(is);
        return;
    }
    bool text = isTextPath(impl_->path);
    std::ifstream file;
    qn::openstream(file, impl_->path, text ? 0 : static_cast<int>(std::ios::binary));
    if (!file) QN_THROW("Cannot_open_native_file", impl_->path);
    if (text) {
        ISerialTextStream is(file);
        read(is);
    } else {
        ISerialBinaryFileStream is(file, impl_->path);
        read(is);
    }
}

void FileHandler::save(qnutil::RunInfo& info, JNIEnv* env, jobject& obj, const SerializablePtrVector& objects,
                       const WideStringVector& tags, Prop& prop) {
    if (!impl_->useJava) {
        save(info, objects, tags, prop);
        releaseObjs();
        return;
    }
    if (!env) QN_THROW("Internal_error_callback");
    checkObjects(objects);
    impl_->objects = objects;
    if (&tags != &impl_->tags) impl_->tags = tags;
    try {
        OSerialBinaryJavaStream os(env, obj);
        writeObjects(os, info, impl_->objects, impl_->tags, prop);
        os.close();
    } catch (...) {
        releaseObjs();
        throw;
    }
    releaseObjs();
}

void FileHandler::save(qnutil::RunInfo& info, const SerializablePtrVector& objects, const WideStringVector& tags,
                       Prop& prop) {
    checkObjects(objects);
    impl_->objects = objects;
    if (&tags != &impl_->tags) impl_->tags = tags;
    const std::u16string& path = impl_->path;
    bool text = isTextPath(path);
    std::string utf8 = utf8Path(path);
    qn::ReplacementFile replacement;
    if (utf8.empty() || !replacement.create(utf8)) throwCannotCreate(utf8);
    std::ofstream file(replacement.path(), text ? std::ios::out | std::ios::trunc
                                                : std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file) throwCannotCreate(utf8);
    file.precision(17);
    if (text) {
        OSerialTextStream os(file);
        writeObjects(os, info, impl_->objects, impl_->tags, prop);
    } else {
        OSerialBinaryFileStream os(file, path, true);
        writeObjects(os, info, impl_->objects, impl_->tags, prop);
        os.close();
    }
    if (file.is_open()) file.close();
    if (file.fail() || !replacement.commit()) QN_THROW("Error_writing_file", "File", path);
}

const SerializablePtrVector& FileHandler::getObjs() const { return impl_->objects; }

const qnvec::Vector<std::string>& FileHandler::getClassIDs() const { return impl_->classIds; }

const WideStringVector& FileHandler::getTags() const { return impl_->tags; }

const Prop& FileHandler::getOutProp(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= impl_->outProps.size()) QN_THROW("Index_out_of_range", "Index", i);
    return impl_->outProps[static_cast<std::size_t>(i)];
}

void FileHandler::releaseObjs() { impl_->objects.clear(); }

void FileHandler::setFactory(std::shared_ptr<RecordFactory>& newFactory) { factory = newFactory; }

void Serializable::saveTextFile(const std::shared_ptr<Serializable>& obj, const std::u16string& path) {
    FileHandler handler(path);
    SerializablePtrVector objects{obj};
    WideStringVector tags{u"obj1"};
    qnutil::RunInfo info;
    Prop prop;
    handler.save(info, objects, tags, prop);
}

}  // namespace qnbase
