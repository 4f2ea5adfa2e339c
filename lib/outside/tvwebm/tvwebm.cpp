// The tvwebm library: export_webm_animation encodes the frames it pulls from its caller with
// libvpx (VP8 or VP9) into a WebM file, set_webm_flag, and the test hook tvwebm_last_record.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include "frameconvert.h"
#include "tvwebm.h"
#include "tvwebm_test.h"
#include "webmmuxer.h"
#include "webmrecord.h"

namespace {

// Turns an export record into a WebM file and keeps a copy of the last record for the test hook.
// export_webm_animation stores that copy, makePlan checks the record and translates it into a
// Plan, and encodeAll runs the encoder once or twice over the caller's frames and hands the
// packets to the muxer. The bytes go to a temporary file that replaces the target only at the very
// end. Failures travel back as WebmResult codes, and cleanup on early returns rests on the
// destructors of Encoder, Image and OutputFile. The mutex guards lastRecord, which outlives the
// calls.
std::mutex lastRecordMutex;
TvwebmRecordCopy lastRecord{};

// Builds the copy on the stack and assigns it to lastRecord in one go at the end, so fields of an
// earlier record do not linger. A null record still counts as received, with every other field
// zero.
void keepRecord(const WebmExportRecord* record) {
    std::lock_guard<std::mutex> hold(lastRecordMutex);
    TvwebmRecordCopy copy{};
    copy.received = 1;
    if (record != nullptr) {
        // The copy starts zeroed and at most 1023 bytes are written, so the last byte stays zero
        // and ends the string even when strncpy cuts a longer path.
        if (record->outputPath != nullptr) std::strncpy(copy.outputPath, record->outputPath, sizeof copy.outputPath - 1);
        copy.width = record->width;
        copy.height = record->height;
        copy.frameRate = record->frameRate;
        if ((copy.hasFrames = record->frames != nullptr)) copy.frames = *record->frames;
        if ((copy.hasProgress = record->progress != nullptr)) copy.progress = *record->progress;
        if (const WebmEncoderSettings* s = record->settings; (copy.hasSettings = s != nullptr)) {
            copy.settings = *s;
            if ((copy.hasRate = s->rate != nullptr)) copy.rate = *s->rate;
            if ((copy.hasKeyframe = s->keyframe != nullptr)) copy.keyframe = *s->keyframe;
            if ((copy.hasFactor = s->factor != nullptr)) copy.factor = *s->factor;
            if ((copy.hasControls = s->controls != nullptr)) {
                // The count is kept as the caller gave it while the copying is clamped: a count of
                // 100 is reported as 100 with 64 pairs copied, and a negative count copies none.
                copy.controlCount = s->controls->count;
                const int n = std::clamp(s->controls->count, 0, 64);
                if (s->controls->pairs != nullptr) std::copy_n(s->controls->pairs, n, copy.controls);
            }
        }
    }
    lastRecord = copy;
}

// A control of the record and the encoder interface's own constant for it. The record numbers
// colour space and range as older versions of the interface did.
struct ControlName {
    int recordId;
    int vpxId;
};

// A record id missing from this table makes makePlan return WEBM_CONTROL. A new entry also needs a
// case in applyControl, whose default refuses ids it does not list.
constexpr ControlName controlNames[] = {
    {13, VP8E_SET_CPUUSED},
    {14, VP8E_SET_ENABLEAUTOALTREF},
    {15, VP8E_SET_NOISE_SENSITIVITY},
    {16, VP8E_SET_SHARPNESS},
    {25, VP8E_SET_CQ_LEVEL},
    {32, VP9E_SET_LOSSLESS},
    {33, VP9E_SET_TILE_COLUMNS},
    {35, VP9E_SET_FRAME_PARALLEL_DECODING},
    {38, VP9E_SET_NOISE_SENSITIVITY},
    {45, VP9E_SET_COLOR_SPACE},
    {50, VP9E_SET_COLOR_RANGE},
};

struct Control {
    int vpxId;
    int value;
};

// The encoder's speed range: VP8 takes -16 to 16, VP9 -9 to 9.
int speedFor(bool vp9, int value) {
    return vp9 ? std::clamp(value, -9, 9) : std::clamp(value, -16, 16);
}

// vpx_codec_control is a type-checked macro that builds a function name from the id written in the
// call, so the id cannot be a variable and each control needs its own case. The value goes as int
// or unsigned int, whichever type libvpx declares for that control.
vpx_codec_err_t applyControl(vpx_codec_ctx_t& codec, bool vp9, const Control& c) {
    const auto asUnsigned = static_cast<unsigned int>(c.value);
    switch (c.vpxId) {
        // A speed out of range is pulled to the nearest limit instead of failing: 12 becomes 9 for
        // VP9 and stays 12 for VP8.
        case VP8E_SET_CPUUSED: return vpx_codec_control(&codec, VP8E_SET_CPUUSED, speedFor(vp9, c.value));
        case VP8E_SET_ENABLEAUTOALTREF: return vpx_codec_control(&codec, VP8E_SET_ENABLEAUTOALTREF, asUnsigned);
        case VP8E_SET_NOISE_SENSITIVITY: return vpx_codec_control(&codec, VP8E_SET_NOISE_SENSITIVITY, asUnsigned);
        case VP8E_SET_SHARPNESS: return vpx_codec_control(&codec, VP8E_SET_SHARPNESS, asUnsigned);
        case VP8E_SET_CQ_LEVEL: return vpx_codec_control(&codec, VP8E_SET_CQ_LEVEL, asUnsigned);
        case VP9E_SET_LOSSLESS: return vpx_codec_control(&codec, VP9E_SET_LOSSLESS, asUnsigned);
        case VP9E_SET_TILE_COLUMNS: return vpx_codec_control(&codec, VP9E_SET_TILE_COLUMNS, c.value);
        case VP9E_SET_FRAME_PARALLEL_DECODING:
            return vpx_codec_control(&codec, VP9E_SET_FRAME_PARALLEL_DECODING, asUnsigned);
        case VP9E_SET_NOISE_SENSITIVITY: return vpx_codec_control(&codec, VP9E_SET_NOISE_SENSITIVITY, asUnsigned);
        case VP9E_SET_COLOR_SPACE: return vpx_codec_control(&codec, VP9E_SET_COLOR_SPACE, c.value);
        case VP9E_SET_COLOR_RANGE: return vpx_codec_control(&codec, VP9E_SET_COLOR_RANGE, c.value);
        default: return VPX_CODEC_INVALID_PARAM;
    }
}

// Everything the encoding needs, checked and translated from the records.
struct Plan {
    std::string path;
    bool vp9 = false;
    int width = 0;
    int height = 0;
    int frames = 0;
    int passes = 1;
    unsigned long deadline = VPX_DL_GOOD_QUALITY;
    vpx_rational_t timebase{1, 25};  // one tick a frame
    bool highBitDepth = false;
    bool chroma444 = false;
    tvwebm::ColourSetup colour;
    vpx_codec_enc_cfg_t config{};
    std::vector<Control> controls;
    void* context = nullptr;
    WebmFrameCallback getFrame = nullptr;
    void* progressData = nullptr;
    WebmProgressCallback progress = nullptr;
};

// Fills plan from the record, or returns the code of the first check that fails. It opens no file
// and starts no encoder, so a refused record has no effect on the output path. The checks come
// before the translation because the later lines dereference the tested pointers without looking
// again.
int makePlan(const WebmExportRecord* r, Plan& plan) {
    if (r == nullptr || r->outputPath == nullptr || r->outputPath[0] == '\0' || r->frames == nullptr ||
        r->settings == nullptr)
        return WEBM_INVALID_INPUT;
    const WebmEncoderSettings& s = *r->settings;
    const WebmFrameSource& f = *r->frames;
    if (s.rate == nullptr || s.controls == nullptr || s.keyframe == nullptr || f.getFrame == nullptr)
        return WEBM_INVALID_INPUT;
    if (s.codec != 0 && s.codec != 1) return WEBM_INVALID_INPUT;
    plan.vp9 = s.codec == 1;
    // VP8 stores each side in 14 bits, which makes 16383 its largest; for VP9 the limit applied is
    // 65535.
    const int maxSide = plan.vp9 ? 65535 : 16383;
    if (r->width < 1 || r->height < 1 || r->width > maxSide || r->height > maxSide) return WEBM_INVALID_INPUT;
    // Frame rates from one frame in 1000 s up to 1000 frames a second.
    if (!std::isfinite(r->frameRate) || r->frameRate < 0.001f || r->frameRate > 1000.0f) return WEBM_INVALID_INPUT;
    if (f.frameCount < 1) return WEBM_INVALID_INPUT;
    if (s.passes != 1 && s.passes != 2) return WEBM_INVALID_INPUT;
    if (s.deadlineMode < 0 || s.deadlineMode > 2 || s.profile < 0 || s.profile > 3) return WEBM_INVALID_INPUT;
    if (s.colorSpace < 0 || s.colorSpace > 3 || s.threads < 0 || s.lagInFrames < 0) return WEBM_INVALID_INPUT;
    const WebmRateRecord& rate = *s.rate;
    if (rate.endUsage < 0 || rate.endUsage > 3 || rate.targetBitrate < 0 || rate.biasPercent < 0 ||
        rate.biasPercent > 100 || rate.dropFrameThreshold < 0 || rate.minSectionPercent < 0 ||
        rate.maxSectionPercent < 0)
        return WEBM_INVALID_INPUT;
    const WebmControlList& list = *s.controls;
    if (list.count < 0 || (list.count > 0 && list.pairs == nullptr)) return WEBM_INVALID_INPUT;
    if (s.keyframe->minDistance < 0 || s.keyframe->maxDistance < 0) return WEBM_INVALID_INPUT;

    // Pairs keep their order, and an id listed twice is kept twice, so Encoder::init applies the
    // later value last.
    for (int i = 0; i < list.count; ++i) {
        const WebmControlPair& pair = list.pairs[i];
        const auto* name = std::find_if(std::begin(controlNames), std::end(controlNames),
                                        [&](const ControlName& n) { return n.recordId == pair.id; });
        if (name == std::end(controlNames)) return WEBM_CONTROL;
        plan.controls.push_back({name->vpxId, pair.value});
    }

    plan.path = r->outputPath;
    plan.width = r->width;
    plan.height = r->height;
    plan.frames = f.frameCount;
    plan.passes = s.passes;
    // The encoder's two-pass mode has no real-time encoding: two passes run at good quality.
    plan.deadline = s.deadlineMode == 0 && s.passes == 1 ? VPX_DL_REALTIME
                    : s.deadlineMode == 2              ? VPX_DL_BEST_QUALITY
                                                       : VPX_DL_GOOD_QUALITY;
    // Seconds per frame as a fraction of integers, from the rate in thousandths.
    const int thousandths = static_cast<int>(std::lround(static_cast<double>(r->frameRate) * 1000.0));
    // Dividing by the greatest common divisor keeps the fraction small: 25 frames a second gives
    // 25000 thousandths, a divisor of 1000 and 1/25; 29.97 gives 29970, a divisor of 10 and
    // 100/2997. The checked range keeps thousandths between 1 and 1000000, so the denominator is
    // never zero.
    const int divisor = std::gcd(1000, thousandths);
    plan.timebase = {1000 / divisor, thousandths / divisor};
    plan.highBitDepth = plan.vp9 && s.profile >= 2;
    plan.chroma444 = plan.vp9 && (s.profile == 1 || s.profile == 3);
    // colorSpace packs two choices: 0 is BT.601 in studio range, 1 BT.601 in full range, 2 BT.709
    // in studio range and 3 BT.709 in full range.
    plan.colour.bt709 = s.colorSpace >= 2;
    plan.colour.fullRange = s.colorSpace == 1 || s.colorSpace == 3;
    plan.context = f.context;
    plan.getFrame = f.getFrame;
    if (r->progress != nullptr) {
        plan.progressData = r->progress->data;
        plan.progress = r->progress->callback;
    }

    vpx_codec_iface_t* iface = plan.vp9 ? vpx_codec_vp9_cx() : vpx_codec_vp8_cx();
    vpx_codec_enc_cfg_t& c = plan.config;
    // The libvpx defaults come first because this call fills the whole structure; settings written
    // before it would be lost. Fields not assigned below, and the bitrate when the record gives 0,
    // keep their default.
    if (vpx_codec_enc_config_default(iface, &c, 0) != VPX_CODEC_OK) return WEBM_CONFIG;
    c.g_w = static_cast<unsigned int>(plan.width);
    c.g_h = static_cast<unsigned int>(plan.height);
    c.g_timebase = plan.timebase;
    c.g_threads = static_cast<unsigned int>(std::max(s.threads, 1));
    c.g_profile = static_cast<unsigned int>(s.profile);
    // Only two-pass exports get a lookahead. With one pass the value is 0, so lagInFrames is
    // ignored and the encoder does not hold frames back for it.
    c.g_lag_in_frames = static_cast<unsigned int>(s.passes == 2 ? s.lagInFrames : 0);
    if (plan.highBitDepth) {
        c.g_bit_depth = VPX_BITS_10;
        c.g_input_bit_depth = 10;
    }
    c.rc_end_usage = static_cast<vpx_rc_mode>(rate.endUsage);
    if (rate.targetBitrate > 0) c.rc_target_bitrate = static_cast<unsigned int>(rate.targetBitrate);
    c.rc_min_quantizer = static_cast<unsigned int>(s.minQuantizer);
    c.rc_max_quantizer = static_cast<unsigned int>(s.maxQuantizer);
    c.rc_dropframe_thresh = static_cast<unsigned int>(rate.dropFrameThreshold);
    c.rc_resize_allowed = static_cast<unsigned int>(rate.resizeAllowed != 0);
    c.rc_2pass_vbr_bias_pct = static_cast<unsigned int>(rate.biasPercent);
    c.rc_2pass_vbr_minsection_pct = static_cast<unsigned int>(rate.minSectionPercent);
    c.rc_2pass_vbr_maxsection_pct = static_cast<unsigned int>(rate.maxSectionPercent);
    c.kf_mode = s.keyframe->mode == 1 ? VPX_KF_AUTO : VPX_KF_DISABLED;
    c.kf_min_dist = static_cast<unsigned int>(s.keyframe->minDistance);
    c.kf_max_dist = static_cast<unsigned int>(s.keyframe->maxDistance);
    // Negative quantizers have by now been cast to huge unsigned values, but this return drops the
    // plan before an encoder sees the config.
    if (s.minQuantizer < 0 || s.maxQuantizer < 0) return WEBM_CONFIG;
    return WEBM_OK;
}

// The output is written beside the target and renamed over it once complete, so a failed export
// leaves an existing file as it was.
class OutputFile {
public:
    // The name joins the target path, the process id and a counter, as in a.webm.part-42-0, so the
    // file lies in the target's directory, where rename can replace the target without copying.
    // When no file can be opened, file() stays null and the caller must test for it.
    explicit OutputFile(const std::string& path) : path_(path) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
            temporary_ = path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
            const int fd = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                // O_EXCL makes open fail on an existing name. Only that failure is worth another
                // try with the next number; others, such as a missing directory, would just
                // repeat.
                if (errno == EEXIST) continue;
                break;
            }
            file_ = ::fdopen(fd, "wb");
            if (file_ == nullptr) {
                ::close(fd);
                ::unlink(temporary_.c_str());
                break;
            }
        }
    }
    ~OutputFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
            ::unlink(temporary_.c_str());
        }
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* file() const { return file_; }

    // Needs an open file and may run only once. file_ is cleared first, so the destructor does not
    // close it again or delete the finished output.
    int commit() {
        std::FILE* f = file_;
        file_ = nullptr;
        // Closing writes out buffered data, so a full disk may show up only here. It has to
        // succeed before the rename lets the file replace the target.
        const bool closed = std::fclose(f) == 0;
        if (!closed || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
            ::unlink(temporary_.c_str());
            return WEBM_FILE;
        }
        return WEBM_OK;
    }

private:
    std::string path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
};

// Owns one libvpx context for one pass. live_ is true while there is a context to release, so it
// is destroyed once: by destroy, which can report a failure, or on an early return by the
// destructor.
class Encoder {
public:
    ~Encoder() {
        if (live_) vpx_codec_destroy(&codec_);
    }
    int init(const Plan& plan, const vpx_codec_enc_cfg_t& config) {
        vpx_codec_iface_t* iface = plan.vp9 ? vpx_codec_vp9_cx() : vpx_codec_vp8_cx();
        const vpx_codec_flags_t flags = plan.highBitDepth ? VPX_CODEC_USE_HIGHBITDEPTH : 0;
        const vpx_codec_err_t e = vpx_codec_enc_init(&codec_, iface, &config, flags);
        if (e != VPX_CODEC_OK) return e == VPX_CODEC_MEM_ERROR ? WEBM_MEMORY : WEBM_CONFIG;
        // Set before the controls are applied, so that a refused control still has its context
        // released by the destructor.
        live_ = true;
        for (const Control& c : plan.controls)
            if (applyControl(codec_, plan.vp9, c) != VPX_CODEC_OK) return WEBM_CONTROL;
        return WEBM_OK;
    }
    // A null image tells libvpx that no more frames will come and asks for what it still holds.
    // The duration of 1 is one tick of the timebase, which is one frame.
    int encode(const vpx_image_t* image, vpx_codec_pts_t pts, unsigned long deadline) {
        const vpx_codec_err_t e = vpx_codec_encode(&codec_, image, pts, 1, 0, deadline);
        if (e == VPX_CODEC_OK) return WEBM_OK;
        return e == VPX_CODEC_MEM_ERROR ? WEBM_MEMORY : WEBM_ENCODER;
    }
    const vpx_codec_cx_pkt_t* next(vpx_codec_iter_t& iter) { return vpx_codec_get_cx_data(&codec_, &iter); }
    int destroy() {
        live_ = false;
        return vpx_codec_destroy(&codec_) == VPX_CODEC_OK ? WEBM_OK : WEBM_CLEANUP;
    }

private:
    vpx_codec_ctx_t codec_{};
    bool live_ = false;
};

class Image {
public:
    ~Image() {
        if (image_ != nullptr) vpx_img_free(image_);
    }
    bool allocate(const Plan& plan) {
        vpx_img_fmt_t format = plan.chroma444 ? VPX_IMG_FMT_I444 : VPX_IMG_FMT_I420;
        // The flag is added to either chroma layout and makes each sample 16 bits wide in memory;
        // bit_depth then says that ten of those bits are used.
        if (plan.highBitDepth) format = static_cast<vpx_img_fmt_t>(format | VPX_IMG_FMT_HIGHBITDEPTH);
        image_ = vpx_img_alloc(nullptr, format, static_cast<unsigned>(plan.width), static_cast<unsigned>(plan.height), 16);
        if (image_ == nullptr) return false;
        if (plan.highBitDepth) image_->bit_depth = 10;
        image_->cs = plan.colour.bt709 ? VPX_CS_BT_709 : VPX_CS_BT_601;
        image_->range = plan.colour.fullRange ? VPX_CR_FULL_RANGE : VPX_CR_STUDIO_RANGE;
        return true;
    }
    vpx_image_t& get() { return *image_; }

private:
    vpx_image_t* image_ = nullptr;
};

// Multiplies in 128 bits because ticks times the numerator times 1000000000 can pass 64 bits, and
// converts each tick count afresh so that rounding does not build up from frame to frame. At
// 100/2997, tick 1 is 33366700 ns and tick 2 is 66733400 ns.
std::int64_t nanoseconds(const Plan& plan, std::int64_t ticks) {
    const __int128 ns = static_cast<__int128>(ticks) * plan.timebase.num * 1000000000 / plan.timebase.den;
    return static_cast<std::int64_t>(ns);
}

int encodeAll(const Plan& plan) {
    // One buffer serves all frames and passes. The sides are widened before multiplying, as 65535
    // times 65535 does not fit an int.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(plan.width) * static_cast<std::size_t>(plan.height));
    Image image;
    if (!image.allocate(plan)) return WEBM_MEMORY;
    OutputFile out(plan.path);
    if (out.file() == nullptr) return WEBM_FILE;
    tvwebm::WebmMuxer muxer(out.file());
    tvwebm::VideoTrack track;
    track.vp9 = plan.vp9;
    track.width = plan.width;
    track.height = plan.height;
    track.frameDurationNs = static_cast<std::uint64_t>(nanoseconds(plan, 1));
    track.bt709 = plan.colour.bt709;
    track.fullRange = plan.colour.fullRange;
    if (int code = muxer.begin(track); code != WEBM_OK) return code;

    // Collects the statistics of the first pass. The last pass reads them through a bare pointer,
    // so the vector must not grow while that encoder runs; drain appends only in the statistics
    // pass.
    std::vector<std::uint8_t> stats;
    for (int pass = 0; pass < plan.passes; ++pass) {
        const bool statsPass = plan.passes == 2 && pass == 0;
        vpx_codec_enc_cfg_t config = plan.config;
        config.g_pass = plan.passes == 1 ? VPX_RC_ONE_PASS : statsPass ? VPX_RC_FIRST_PASS : VPX_RC_LAST_PASS;
        if (config.g_pass == VPX_RC_LAST_PASS) config.rc_twopass_stats_in = {stats.data(), stats.size()};
        Encoder encoder;
        if (int code = encoder.init(plan, config); code != WEBM_OK) return code;

        // Takes every packet the encoder has ready. any reports whether there were some, which the
        // flush loop below uses to decide when to stop.
        auto drain = [&](bool& any) {
            vpx_codec_iter_t iter = nullptr;
            any = false;
            while (const vpx_codec_cx_pkt_t* p = encoder.next(iter)) {
                any = true;
                if (p->kind == VPX_CODEC_STATS_PKT && statsPass) {
                    const auto* bytes = static_cast<const std::uint8_t*>(p->data.twopass_stats.buf);
                    stats.insert(stats.end(), bytes, bytes + p->data.twopass_stats.sz);
                } else if (p->kind == VPX_CODEC_CX_FRAME_PKT && !statsPass) {
                    const auto& frame = p->data.frame;
                    const int code = muxer.addFrame(static_cast<const std::uint8_t*>(frame.buf), frame.sz,
                                                    nanoseconds(plan, frame.pts), (frame.flags & VPX_FRAME_IS_KEY) != 0,
                                                    (frame.flags & VPX_FRAME_IS_INVISIBLE) != 0);
                    if (code != WEBM_OK) return code;
                }
            }
            return static_cast<int>(WEBM_OK);
        };

        bool any = false;
        for (int i = 0; i < plan.frames; ++i) {
            // Cleared for each request, so pixels the callback leaves untouched are zero rather
            // than those of the previous frame.
            std::fill(pixels.begin(), pixels.end(), 0u);
            webm_image_t buffer{pixels.data(), pixels.size() * sizeof(std::uint32_t)};
            if (plan.getFrame(static_cast<unsigned>(i), &buffer, plan.context) != 0) return WEBM_INVALID_INPUT;
            tvwebm::convertFrame(pixels.data(), plan.width, plan.height, plan.colour, image.get());
            if (int code = encoder.encode(&image.get(), i, plan.deadline); code != WEBM_OK) return code;
            if (int code = drain(any); code != WEBM_OK) return code;
            // Passes and frames are reported from 1, so a full export of 10 frames in two passes
            // ends with 2, 2, 10, 10. A non-zero answer stops the export, and the destructor of
            // out removes the temporary file.
            if (plan.progress != nullptr &&
                plan.progress(static_cast<unsigned>(pass + 1), static_cast<unsigned>(plan.passes),
                              static_cast<unsigned>(i + 1), static_cast<unsigned>(plan.frames), plan.progressData) != 0)
                return WEBM_STOPPED;
        }
        // One flush call need not empty the encoder, so flushing repeats until a round yields no
        // packet. Stopping early could lose delayed frames or the closing statistics.
        do {
            if (int code = encoder.encode(nullptr, plan.frames, plan.deadline); code != WEBM_OK) return code;
            if (int code = drain(any); code != WEBM_OK) return code;
        } while (any);
        if (int code = encoder.destroy(); code != WEBM_OK) return code;
    }
    // The duration counts source frames, not packets: 50 frames at 25 a second give 2000000000 ns.
    if (int code = muxer.finish(nanoseconds(plan, plan.frames)); code != WEBM_OK) return code;
    return out.commit();
}

}  // namespace

// Encodes the record's frames into the WebM file at its output path and returns 0, or one of
// the codes 1 to 9 of WebmResult, leaving an existing file at the path unchanged on failure.
// Frames are pulled in order into a zeroed buffer of width x height words, twice with two
// passes; a frame that is not delivered ends the export with 2. Colour space and range give
// the YUV conversion (BT.601 or BT.709, studio or full range); VP9 profiles 1 and 3 encode
// 4:4:4, profiles 2 and 3 ten bits a sample. Deadline modes 0, 1, 2 are real time (good
// quality with two passes), good and best quality. A thread count of 0 counts as 1. The
// factor record is not used.
extern "C" int export_webm_animation(WebmExportRecord* record) {
    // Runs before the checks, so that tests can see refused records too.
    keepRecord(record);
    // Exceptions must not reach a caller across the C interface: a failed allocation in a vector
    // or string becomes WEBM_MEMORY, anything else WEBM_ENCODER.
    try {
        Plan plan;
        if (int code = makePlan(record, plan); code != WEBM_OK) return code;
        return encodeAll(plan);
    } catch (const std::bad_alloc&) {
        return WEBM_MEMORY;
    } catch (...) {
        return WEBM_ENCODER;
    }
}

// The library has no settable flags: every flag is refused with 2.
extern "C" int set_webm_flag(int /*flag*/, int /*value*/) {
    return WEBM_INVALID_INPUT;
}

extern "C" int tvwebm_last_record(TvwebmRecordCopy* out) {
    std::lock_guard<std::mutex> hold(lastRecordMutex);
    if (out == nullptr || lastRecord.received == 0) return 0;
    *out = lastRecord;
    return 1;
}
