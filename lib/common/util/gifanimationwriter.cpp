// qnutil::GifAnimationWriter: frames decoded from memory, joined into one image list and
// written by the imaging library.
#include "gifanimationwriter.h"

#include <cstring>
#include <vector>

#include "exception.h"
#include "imagewriter.h"
#include "magickcore.h"
#include "replacementfile.h"
#include "wholefile.h"

namespace qnutil {

namespace {

// Releases what the library handed out, whatever way the write ends.
struct AnimationScope {
    LockedIMagickCore& core;
    ExceptionInfo exception;
    ImageInfo* options = nullptr;
    ::Image* list = nullptr;

    explicit AnimationScope(LockedIMagickCore& c) : core(c) { core.GetExceptionInfo(&exception); }
    ~AnimationScope() {
        if (options != nullptr) core.DestroyImageInfo(options);
        if (list != nullptr) core.DestroyImageList(list);
        core.DestroyExceptionInfo(&exception);
    }
    AnimationScope(const AnimationScope&) = delete;
    AnimationScope& operator=(const AnimationScope&) = delete;
};

}  // namespace

GifAnimationWriter::GifAnimationWriter(const qnvec::Vector<std::string>& fileNames)
    : label_("Tavrel"), fileNames_(fileNames), delay_(50) {}

void GifAnimationWriter::setDelay(int delay) {
    if (delay > 0) delay_ = delay;
}

void GifAnimationWriter::setLabel(const std::string& label) {
    label_ = label;
}

bool GifAnimationWriter::writeToFile(const std::string& path) {
    if (fileNames_.empty() || path.empty()) return false;
    const std::string type = ImageWriter::getImageFileExtension(path);
    if (!ImageWriter::isSupportedImageType(type)) return false;
    // The explicit format keeps the library from reading a prefix or a pipe in the path.
    // The animation goes to a new file beside the target that replaces it only once written,
    // so a failed export leaves an existing file as it was.
    const std::string format = ImageWriter::getMagickImageFormat(type) + ":";
    qn::ReplacementFile replacement;
    if (format.size() + path.size() >= MaxTextExtent || path.find('\0') != std::string::npos ||
        !replacement.create(path))
        QN_THROW("Failed_to_create_animation", "Export_animation", path);
    const std::string fileName = format + replacement.path();
    if (fileName.size() >= MaxTextExtent)
        QN_THROW("Failed_to_create_animation", "Export_animation", path);

    auto core = qnbase::getMagickCore()->lock();
    bool failed = false;
    bool result = false;
    {
        AnimationScope m(*core);
        m.options = core->CloneImageInfo(nullptr);
        std::vector<unsigned char> bytes;
        for (const std::string& name : fileNames_) {
            if (readWholeFile(name, bytes) != WholeFileRead::done || bytes.empty()) {
                failed = true;
                break;
            }
            ::Image* frame = core->BlobToImage(m.options, bytes.data(), bytes.size(), &m.exception);
            if (m.exception.severity != UndefinedException) {
                core->CatchException(&m.exception);
                if (frame != nullptr) core->DestroyImageList(frame);
                failed = true;
                break;
            }
            if (frame == nullptr) continue;
            for (::Image* f = frame; f != nullptr; f = f->next) f->delay = static_cast<unsigned long>(delay_);
            core->AppendImageToList(&m.list, frame);
            // The library leaves the list pointer on the appended frames.
            while (m.list->previous != nullptr) m.list = m.list->previous;
        }
        if (!failed && m.list != nullptr) {
            ::Image* first = m.list;
            // Frames may bring a label of their own; the value is replaced, not extended.
            core->SetImageAttribute(first, "Label", nullptr);
            core->SetImageAttribute(first, "Label", label_.c_str());
            std::memcpy(first->filename, fileName.c_str(), fileName.size() + 1);
            m.options->adjoin = MagickTrue;
            const unsigned int ok = core->WriteImage(m.options, first);
            if (first->exception.severity != UndefinedException) {
                core->CatchException(&first->exception);
                failed = true;
            } else {
                result = ok == 1 && replacement.commit();
            }
        }
    }
    if (failed) {
        qnbase::getMagickCore()->reportEnvironment();
        QN_THROW("Failed_to_create_animation", "Export_animation", path);
    }
    return result;
}

}  // namespace qnutil
