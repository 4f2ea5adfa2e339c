// qnpost::Animator: settings, argument checks and the call log; the files come from
// aviwriter.cpp and swfwriter.cpp.
#include "animator.h"

#include <cmath>
#include <mutex>

#include "animationwriters.h"
#include "exception.h"
#include "imagereader.h"
#include "runinfo.h"
#include "standinrecorder.h"
#include "ustring.h"

namespace qnpost {

namespace {

::standin::StandInRecorder& rec() { return standin::recorder(); }

// The only two names createCompressedAVI can map to an encoding; a list set by setAVICompressors
// may hold others, which the export then rejects.
const char16_t* const c_motionJpeg = u"Motion JPEG";
const char16_t* const c_uncompressed = u"Uncompressed";

std::mutex g_listMutex;
// Callers hold g_listMutex while they use the returned reference.
std::vector<std::u16string>& offeredList() {
    static std::vector<std::u16string> list{c_motionJpeg, c_uncompressed};
    return list;
}

std::string utf8(const std::u16string& text) {
    std::string out;
    qnbase::UString(text.c_str()).getUtf8Str(out);
    // One trailing zero is removed, as it would otherwise sit in the middle of a joined path such
    // as base + "/" + frame.
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

// Latin-1 bytes, each its own character, as UTF-8.
std::string latin1ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The unsigned type matters: as a negative char, a byte from 0x80 up would pass the ASCII
    // test.
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Two bytes cover the rest of Latin-1: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
            // 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// An empty path counts as relative, and testing for it first keeps path[0] meaningful.
bool isRelative(const std::string& path) { return path.empty() || path[0] != '/'; }

}  // namespace

namespace standin {
// Reaches only animators constructed afterwards; existing ones keep the copy they took.
void setAVICompressors(const std::vector<std::u16string>& list) {
    std::lock_guard<std::mutex> lock(g_listMutex);
    offeredList() = list;
}
void resetAVICompressors() { setAVICompressors({c_motionJpeg, c_uncompressed}); }
}  // namespace standin

Animator::Animator() {
    {
        // The copy fixes what an index means for this object's lifetime. The inner block releases
        // the lock before the recorder is called.
        std::lock_guard<std::mutex> lock(g_listMutex);
        compressors_ = offeredList();
    }
    rec().call("Animator", false, false);
}

Animator::~Animator() = default;

const std::vector<std::u16string>& Animator::getAVICompressors() {
    rec().call("getAVICompressors", false, false, this);
    return compressors_;
}

void Animator::setAVICompressor(int index) {
    rec().call("setAVICompressor", false, false, this, index);
    // With two compressors, 0 and 1 pass and 2 throws. A rejected index leaves the earlier choice
    // in place.
    if (index < 0 || static_cast<std::size_t>(index) >= compressors_.size())
        QN_THROW("Invalid_AVI_compressor", "Index", index);
    compressor_.store(index, std::memory_order_relaxed);
}

double Animator::getAVIQualityFactor() {
    rec().call("getAVIQualityFactor", false, false, this);
    return factor_.load(std::memory_order_relaxed);
}

void Animator::setAVIQualityFactor(double factor) {
    rec().call("setAVIQualityFactor", false, false, this, factor);
    // Written as a negated range so that NaN, for which both comparisons are false, is rejected
    // too.
    if (!(factor >= 0.0 && factor <= 1.0)) QN_THROW("Invalid_AVI_quality_factor", "Value", factor);
    factor_.store(factor, std::memory_order_relaxed);
}

void Animator::createCompressedAVI(const std::vector<std::u16string>& names, int fps, const std::u16string& path,
                                   const std::u16string& folder, qnutil::RunInfo* run) {
    // The settings of this export, read once before anything else.
    const int index = compressor_.load(std::memory_order_relaxed);
    // A setter called on another thread after these two loads affects later exports only.
    const double factor = factor_.load(std::memory_order_relaxed);
    // Recorded ahead of the argument checks, so calls that are then rejected reach the recorder as
    // well.
    rec().callCancellable("createCompressedAVI", run != nullptr ? run->adrCancel() : nullptr, false,
                          run != nullptr && run->hasjRunnable(), this, names, fps, path, folder, run);

    const std::string output = utf8(path);
    detail::AviSettings settings;
    // Needed besides the setter's check: an animator made while the offered list was empty has no
    // valid index, even if the setter was never called.
    if (index < 0 || static_cast<std::size_t>(index) >= compressors_.size())
        QN_THROW("Invalid_AVI_compressor", "Index", index);
    // The choice goes by name, not position, so the offered list may be in any order: with
    // Uncompressed listed first, index 0 turns motionJpeg off.
    if (compressors_[static_cast<std::size_t>(index)] == c_motionJpeg)
        settings.motionJpeg = true;
    else if (compressors_[static_cast<std::size_t>(index)] == c_uncompressed)
        settings.motionJpeg = false;
    else
        QN_THROW("Invalid_AVI_compressor", "Index", index);
    // Maps 0.0 to 1.0 onto JPEG quality 1 to 100: 0.75 gives 75, while 0.004 rounds to 0 and is
    // raised to 1.
    settings.quality = std::max(1, static_cast<int>(std::lround(100.0 * factor)));
    settings.fps = fps;
    if (names.size() < 2) QN_THROW("Failed_to_create_animation", "Export_animation", output, "fewer than two frames");
    if (fps < 1 || fps > 240) QN_THROW("Failed_to_create_animation", "Export_animation", output, "frame rate");

    const std::string base = utf8(folder);
    std::vector<std::string> frames;
    frames.reserve(names.size());
    for (const std::u16string& name : names) {
        std::string frame = utf8(name);
        // The folder applies only to names without a leading slash: folder "/a" and name "f.png"
        // give "/a/f.png". With an empty folder the name stays as given.
        if (!base.empty() && isRelative(frame)) frame = base + "/" + frame;
        frames.push_back(std::move(frame));
    }
    // Created after the checks, so a rejected call opens no run log.
    detail::ExportProgress progress(run, "Export_animation");
    detail::writeAvi(frames, settings, output, progress);
}

void Animator::createFlash(const std::vector<std::string>& names, int width, int height, int fps, int background,
                           int compressed, const std::string& path, qnutil::RunInfo* run) {
    rec().callCancellable("createFlash", run != nullptr ? run->adrCancel() : nullptr, false,
                          run != nullptr && run->hasjRunnable(), this, names, width, height, fps, background,
                          compressed, path, run);

    // Strings here are Latin-1 bytes, unlike the UTF-16 of createCompressedAVI. Converting first
    // lets the errors below carry the path as UTF-8.
    const std::string output = latin1ToUtf8(path);
    if (names.size() < 2) QN_THROW("Failed_to_create_animation", "Export_animation", output, "fewer than two frames");
    // At two identifiers per frame, 32767 frames use 65534, which still fits 16 bits.
    if (names.size() > detail::c_swfMaxFrames)
        QN_THROW("Failed_to_create_animation", "Export_animation", output, "too many frames");
    // Zero is allowed and means the first frame's size; 8191 is the largest side accepted.
    if (width < 0 || width > detail::c_swfMaxSide || height < 0 || height > detail::c_swfMaxSide)
        QN_THROW("Failed_to_create_animation", "Export_animation", output, "stage size");
    if (fps < 1 || fps > 120) QN_THROW("Failed_to_create_animation", "Export_animation", output, "frame rate");
    if (background < 0 || background > 0xFFFFFF)
        QN_THROW("Failed_to_create_animation", "Export_animation", output, "background colour");
    // Only 0 and 1 pass, so the comparison with 1 below settles the flag completely.
    if (compressed != 0 && compressed != 1)
        QN_THROW("Failed_to_create_animation", "Export_animation", output, "compression flag");

    detail::SwfSettings settings;
    settings.width = width;
    settings.height = height;
    settings.fps = fps;
    settings.background = static_cast<std::uint32_t>(background);
    settings.compressed = compressed == 1;
    std::vector<std::string> frames;
    frames.reserve(names.size());
    // There is no folder argument here, so relative names go to the writer as they are.
    for (const std::string& name : names) frames.push_back(latin1ToUtf8(name));
    detail::ExportProgress progress(run, "Export_animation");
    detail::writeSwf(frames, settings, output, progress);
}

namespace detail {

ExportProgress::ExportProgress(qnutil::RunInfo* run, const char* description) : run_(run) {
    // Without a run log_ stays empty, and both frameDone and checkCancel do nothing.
    if (run_ != nullptr) log_.emplace(*run_, description, false, true, false);
}

void ExportProgress::checkCancel(const std::string& file) const {
    // Thrown directly so that the exception names the calling writer's file rather than this one.
    if (run_ != nullptr && run_->isCancelled()) throw qnbase::CancelException(file, __LINE__, "");
}

void ExportProgress::frameDone(std::size_t k, std::size_t n, const std::string& file) {
    // Counts finished frames: k = 0 of 4 reports 0.25 and k = 3 reports 1.0. n must not be zero.
    // Progress is set before the cancel check, so a cancelled export still reports its last frame.
    if (log_) log_->setProgress(static_cast<double>(k + 1) / static_cast<double>(n));
    checkCancel(file);
}

std::shared_ptr<qnutil::Image> readFrame(const std::string& path, const std::string& output, const std::string& file) {
    // The pixels in R, G, B, A byte order, which the imaging library hands out and takes back
    // fastest.
    const std::shared_ptr<qnutil::ImageReader> reader = qnutil::ImageReader::create(path);
    std::shared_ptr<qnutil::Image> image;
    // A missing reader or a zero side leaves image null, so every failure ends in the one
    // exception below.
    if (reader && reader->getWidth() > 0 && reader->getHeight() > 0) {
        image = std::make_shared<qnutil::Image>(reader->getWidth(), reader->getHeight(), qnutil::Image::A8B8G8R8,
                                                reader->getResolution(), false);
        // The image was sized from the reader, so the region covers the whole frame. On failure
        // the image is dropped, and a partly filled one is never returned.
        if (!reader->extractPixels(0, 0, static_cast<std::uint32_t>(image->getWidth()),
                                   static_cast<std::uint32_t>(image->getHeight()), "RGBA", 0, image->imageBuffer()))
            image.reset();
    }
    if (!image || !image->isValid())
        throw qnbase::Exception(file, __LINE__, "Failed_to_create_animation", "Export_animation", output,
                                "cannot read frame " + path);
    return image;
}

}  // namespace detail

}  // namespace qnpost
