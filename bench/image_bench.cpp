// Image fills against memset and memcpy, downsampling against GraphicsMagick's ResizeImage and
// image export against the same GraphicsMagick calls made directly.
#include <cstring>
#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "image.h"
#include "imagewriter.h"
#include "magickcore.h"

namespace {

// One image of this side holds 4096 * 4096 * 4 bytes = 64 MiB.
constexpr int c_side = 4096;

using QImage = qnutil::Image;

// Makes a square test image whose pixels vary without any random generator. The product is cut to
// 32 bits and bit 7 is then set: pixel 0 becomes 0x00000080, and pixel 2 goes from 0x3C6EF362 to
// 0x3C6EF3E2. The lowest byte is thus at least 128; on a little-endian machine it comes first in
// memory, where the "ABGR" map of the GraphicsMagick peers expects alpha.
std::shared_ptr<QImage> pattern(int side) {
    auto image = std::make_shared<QImage>(side, side, QImage::R8G8B8A8, 96.0f, false);
    std::uint32_t* p = image->imageBuffer();
    for (std::size_t i = 0; i < static_cast<std::size_t>(side) * side; ++i)
        p[i] = static_cast<std::uint32_t>(i * 2654435761u) | 0x80u;
    return image;
}

void setBytes(benchmark::State& state, int side) {
    // The cast comes first so that the whole product is computed in 64 bits. With 4096 x 4096
    // images, 32 iterations already reach 2^31 bytes, too many for an int.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * side * side * 4);
}

void BM_clear_ours(benchmark::State& state) {
    QImage image(c_side, c_side, QImage::R8G8B8A8, 96.0f, false);
    for (auto _ : state) {
        // The four components differ, so a repeated four-byte pattern has to be written, whereas
        // the peer's memset repeats a single byte over the same 64 MiB.
        image.clear(qnutil::Color(1, 2, 3, 4));
        benchmark::DoNotOptimize(image.imageBuffer());
    }
    setBytes(state, c_side);
}

void BM_clear_peer(benchmark::State& state) {
    QImage image(c_side, c_side, QImage::R8G8B8A8, 96.0f, false);
    for (auto _ : state) {
        std::memset(image.imageBuffer(), 0x11, static_cast<std::size_t>(c_side) * c_side * 4);
        benchmark::DoNotOptimize(image.imageBuffer());
    }
    setBytes(state, c_side);
}

void BM_removeAlpha_ours(benchmark::State& state) {
    QImage image(c_side, c_side, QImage::A8R8G8B8, 96.0f, false);
    for (auto _ : state) {
        image.removeAlpha();
        benchmark::DoNotOptimize(image.imageBuffer());
    }
    setBytes(state, c_side);
}

void BM_fill_ours(benchmark::State& state) {
    auto src = pattern(c_side);
    QImage image(c_side, c_side, QImage::R8G8B8A8, 96.0f, false);
    for (auto _ : state) {
        image.fill(*src);
        benchmark::DoNotOptimize(image.imageBuffer());
    }
    setBytes(state, c_side);
}

void BM_fill_peer(benchmark::State& state) {
    auto src = pattern(c_side);
    QImage image(c_side, c_side, QImage::R8G8B8A8, 96.0f, false);
    for (auto _ : state) {
        // Source and destination have the same side and format, so one flat copy of the pixels
        // covers the image.
        std::memcpy(image.imageBuffer(), src->getImageBuffer(), static_cast<std::size_t>(c_side) * c_side * 4);
        benchmark::DoNotOptimize(image.imageBuffer());
    }
    setBytes(state, c_side);
}

void BM_downsample_ours(benchmark::State& state) {
    auto src = pattern(2000);
    for (auto _ : state) benchmark::DoNotOptimize(QImage::createDownsampled(*src));
}

void BM_downsample_peer(benchmark::State& state) {
    // The library has to be loaded before the core object is fetched, because the GraphicsMagick
    // functions are reached through that object.
    qnbase::loadGraphicsMagick(TV_GRAPHICSMAGICK_DIR);
    auto src = pattern(2000);
    auto core = qnbase::getMagickCore()->lock();
    ExceptionInfo ex;
    // An ExceptionInfo must be initialised before it is passed to other calls, and it is released
    // by DestroyExceptionInfo at the end.
    core->GetExceptionInfo(&ex);
    ::Image* picture = core->ConstituteImage(2000, 2000, "ABGR", CharPixel, src->getImageBuffer(), &ex);
    // The source picture is built before the loop, so only the resize and the release of its
    // result are timed. Going from 2000 to 1000 with a box filter averages 2 x 2 source pixels
    // into each result pixel.
    for (auto _ : state) {
        ::Image* half = core->ResizeImage(picture, 1000, 1000, BoxFilter, 1.0, &ex);
        // ResizeImage returns a new image that the caller owns, so each iteration has to release
        // its own.
        core->DestroyImage(half);
    }
    core->DestroyImage(picture);
    core->DestroyExceptionInfo(&ex);
}

void writeOurs(benchmark::State& state, const char* type) {
    qnbase::loadGraphicsMagick(TV_GRAPHICSMAGICK_DIR);
    auto src = pattern(2000);
    qnvec::Vector<unsigned char> bytes;
    for (auto _ : state) {
        qnutil::ImageWriteTargetArray target(bytes, type);
        qnutil::ImageWriter(*src).writeToTarget(target);
    }
    // The size of the encoded file is reported next to the time, since a faster export may simply
    // have compressed less.
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void writePeer(benchmark::State& state, const char* magick) {
    qnbase::loadGraphicsMagick(TV_GRAPHICSMAGICK_DIR);
    auto src = pattern(2000);
    qnvec::Vector<unsigned char> bytes;
    for (auto _ : state) {
        // The whole sequence from options to encoded bytes is repeated per iteration, because the
        // writer on the other side also starts from raw pixels each time.
        auto core = qnbase::getMagickCore()->lock();
        ExceptionInfo ex;
        core->GetExceptionInfo(&ex);
        ImageInfo* options = core->CloneImageInfo(nullptr);
        ::Image* picture = core->ConstituteImage(2000, 2000, "ABGR", CharPixel, src->getImageBuffer(), &ex);
        options->units = PixelsPerInchResolution;
        // DestroyImageInfo frees the density string, so it must be allocated by the library; a
        // plain literal could not be assigned here.
        options->density = core->GetPageGeometry("96x96");
        // The resolution repeats the 96 given to the image in pattern, so that both exports
        // describe the same picture.
        picture->units = PixelsPerInchResolution;
        picture->x_resolution = picture->y_resolution = 96.0;
        picture->depth = 8;
        core->SetImageAttribute(picture, "Label", "Tavrel");
        // The format name selects the encoder, so it has to be in place before ImageToBlob runs.
        std::strcpy(picture->magick, magick);
        std::strcpy(options->magick, magick);
        std::size_t length = 0;
        void* blob = core->ImageToBlob(options, picture, &length, &ex);
        // The blob belongs to the library's allocator; its bytes are copied out before MagickFree
        // releases it.
        bytes.assign(static_cast<unsigned char*>(blob), static_cast<unsigned char*>(blob) + length);
        core->MagickFree(blob);
        core->DestroyImage(picture);
        core->DestroyImageInfo(options);
        core->DestroyExceptionInfo(&ex);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_writePNG_ours(benchmark::State& state) { writeOurs(state, "png"); }
void BM_writePNG_peer(benchmark::State& state) { writePeer(state, "PNG"); }
void BM_writeJPEG_ours(benchmark::State& state) { writeOurs(state, "jpg"); }
void BM_writeJPEG_peer(benchmark::State& state) { writePeer(state, "JPEG"); }

// removeAlpha is measured against memset of the same bytes, as clear is.
void BM_removeAlpha_peer(benchmark::State& state) { BM_clear_peer(state); }

}  // namespace

// Wall-clock time is used instead of the main thread's CPU time, so work that either side did on
// other threads would count too.
BENCHMARK(BM_clear_ours)->Name("clear/ours")->UseRealTime();
BENCHMARK(BM_clear_peer)->Name("clear/peer")->UseRealTime();
BENCHMARK(BM_removeAlpha_ours)->Name("removeAlpha/ours")->UseRealTime();
BENCHMARK(BM_removeAlpha_peer)->Name("removeAlpha/peer")->UseRealTime();
BENCHMARK(BM_fill_ours)->Name("fill/ours")->UseRealTime();
BENCHMARK(BM_fill_peer)->Name("fill/peer")->UseRealTime();
BENCHMARK(BM_downsample_ours)->Name("downsample/ours")->UseRealTime();
BENCHMARK(BM_downsample_peer)->Name("downsample/peer")->UseRealTime();
BENCHMARK(BM_writePNG_ours)->Name("writePNG/ours")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_writePNG_peer)->Name("writePNG/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_writeJPEG_ours)->Name("writeJPEG/ours")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_writeJPEG_peer)->Name("writeJPEG/peer")->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
