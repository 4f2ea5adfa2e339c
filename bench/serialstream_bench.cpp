// The binary memory stream writing and reading 10^7 doubles and a vector of 10^7 ints through
// the array slots, against memcpy of the same bytes; value-by-value writing and reading
// reported apart.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "serializable.h"

namespace {

// Makes 80,000,000 bytes of doubles and 40,000,000 bytes of ints, far more than typical processor
// caches hold, so memory bandwidth weighs heavily in the results.
constexpr std::size_t kCount = 10'000'000;

// Built on first use and shared by the double benchmarks, which fetch it before their loops.
// Halves of whole numbers of this size are exact in a double.
const std::vector<double>& sourceDoubles() {
    static std::vector<double> v = [] {
        std::vector<double> d(kCount);
        for (std::size_t k = 0; k < kCount; ++k)
            d[k] = 0.5 * static_cast<double>(k);
        return d;
    }();
    return v;
}

// The largest value is 7 * 9,999,999 = 69,999,993, well within int, so the cast loses nothing. A
// count some thirty times larger would no longer fit.
const qnvec::Vector<int>& sourceInts() {
    static qnvec::Vector<int> v = [] {
        qnvec::Vector<int> d(kCount);
        for (std::size_t k = 0; k < kCount; ++k)
            d[k] = static_cast<int>(k * 7);
        return d;
    }();
    return v;
}

// The sink is sized and touched once before timing and reused, so that every writing appends
// into storage that is already there, as the memcpy peer copies into a buffer of its own.
SerialByteVector warmSink(std::size_t bytes) {
    // Constructing at full size touches the storage; the method then counts on clear() keeping
    // that storage while setting the size to zero.
    SerialByteVector sink(bytes);
    sink.clear();
    return sink;
}

void DoublesWrite_ours(benchmark::State& state) {
    const auto& src = sourceDoubles();
    SerialByteVector sink = warmSink(4 + kCount * sizeof(double));
    for (auto _ : state) {
        // Writing appends, so without this the sink would grow by a whole image in each round. The
        // stream is made anew as well and starts on the empty sink.
        sink.clear();
        OSerialBinaryMemoryStream os(sink);
        os.write(src.data(), src.size());
        benchmark::DoNotOptimize(sink.data());
        // Together with DoNotOptimize on the pointer this makes the compiler treat the written
        // bytes as read by someone; otherwise it could drop the stores.
        benchmark::ClobberMemory();
    }
    // Counts the doubles alone, the same figure as in the peer, so the two throughputs are
    // directly comparable.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCount * sizeof(double)));
}

void DoublesWrite_peer(benchmark::State& state) {
    const auto& src = sourceDoubles();
    // The constructor fills the buffer with zeros, so its pages are in place before timing, as
    // warmSink does for our side.
    std::vector<unsigned char> sink(kCount * sizeof(double));
    for (auto _ : state) {
        std::memcpy(sink.data(), src.data(), sink.size());
        benchmark::DoNotOptimize(sink.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCount * sizeof(double)));
}

void DoublesRead_ours(benchmark::State& state) {
    SerialByteVector image;
    // The image is written once, ahead of the timing, by a temporary stream; the bytes stay in
    // image after the stream is gone.
    OSerialBinaryMemoryStream(image).write(sourceDoubles().data(), kCount);
    std::vector<double> target(kCount);
    for (auto _ : state) {
        // A new stream in each round begins at the front of the image again; one stream kept
        // across rounds would have run to its end after the first.
        ISerialBinaryMemoryStream is(image);
        // The count is passed as an int, which holds 10^7 easily.
        is.read(target.data(), static_cast<int>(kCount));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCount * sizeof(double)));
}

void DoublesRead_peer(benchmark::State& state) {
    SerialByteVector image;
    OSerialBinaryMemoryStream(image).write(sourceDoubles().data(), kCount);
    std::vector<double> target(kCount);
    for (auto _ : state) {
        std::memcpy(target.data(), image.data(), image.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCount * sizeof(double)));
}

void IntVectorWrite_ours(benchmark::State& state) {
    const auto& src = sourceInts();
    SerialByteVector sink = warmSink(4 + kCount * sizeof(double));
    for (auto _ : state) {
        sink.clear();
        OSerialBinaryMemoryStream os(sink);
        // The stream operator takes the vector as a whole, length included, unlike the pointer and
        // count in DoublesWrite_ours.
        os << src;
        benchmark::DoNotOptimize(sink.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCount * sizeof(int)));
}

void IntVectorWrite_peer(benchmark::State& state) {
    const auto& src = sourceInts();
    // Laid out by hand as a four-byte count followed by the ints, 40,000,004 bytes in all.
    std::vector<unsigned char> sink(4 + kCount * sizeof(int));
    for (auto _ : state) {
        unsigned n = static_cast<unsigned>(src.size());
        std::memcpy(sink.data(), &n, 4);
        // The ints begin right behind the count. memcpy asks for no alignment, so any byte offset
        // would do.
        std::memcpy(sink.data() + 4, src.data(), kCount * sizeof(int));
        benchmark::DoNotOptimize(sink.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCount * sizeof(int)));
}

// The target keeps its size from round to round, so that reading resizes nothing.
void IntVectorRead_ours(benchmark::State& state) {
    SerialByteVector image;
    OSerialBinaryMemoryStream os(image);
    os << sourceInts();
    // Empty at first, so the first round still pays for sizing it; the later rounds find it at
    // full length.
    qnvec::Vector<int> target;
    for (auto _ : state) {
        ISerialBinaryMemoryStream is(image);
        is >> target;
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCount * sizeof(int)));
}

void IntVectorRead_peer(benchmark::State& state) {
    SerialByteVector image;
    OSerialBinaryMemoryStream os(image);
    os << sourceInts();
    qnvec::Vector<int> target(kCount);
    for (auto _ : state) {
        int n;
        // Takes the count from the head of the image, the layout the peer of the writing test
        // builds by hand. It is copied out rather than read through a cast pointer, which avoids
        // alignment and aliasing trouble.
        std::memcpy(&n, image.data(), 4);
        // Target already has this size, so the call changes nothing, but it keeps the step that a
        // real reader could not leave out.
        target.resize(static_cast<std::size_t>(n));
        std::memcpy(target.data(), image.data() + 4, kCount * sizeof(int));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCount * sizeof(int)));
}

// Value by value: one virtual write per double, each appending 8 bytes.
void DoublesWriteOneByOne_ours(benchmark::State& state) {
    const auto& src = sourceDoubles();
    SerialByteVector sink = warmSink(4 + kCount * sizeof(double));
    for (auto _ : state) {
        sink.clear();
        OSerialBinaryMemoryStream os(sink);
        // The stream lives through the whole pass, so its construction is spread over 10^7 values
        // and what remains is the cost per value.
        for (double d : src)
            os << d;
        benchmark::DoNotOptimize(sink.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCount * sizeof(double)));
}

void DoublesWriteOneByOne_peer(benchmark::State& state) {
    // The same bulk copy as for the array slot. The ratio thus tells what writing one by one costs
    // against a single memcpy, not against another loop over values.
    DoublesWrite_peer(state);
}

// The mirror: one virtual read per double, each taking 8 bytes.
void DoublesReadOneByOne_ours(benchmark::State& state) {
    SerialByteVector image;
    OSerialBinaryMemoryStream(image).write(sourceDoubles().data(), kCount);
    std::vector<double> target(kCount);
    for (auto _ : state) {
        ISerialBinaryMemoryStream is(image);
        // The loop variable is a reference, so each value lands directly in target, which is sized
        // beforehand and never grows.
        for (double& d : target)
            is >> d;
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCount * sizeof(double)));
}

void DoublesReadOneByOne_peer(benchmark::State& state) {
    // Again the bulk copy, so both reading benchmarks are measured against the same yardstick.
    DoublesRead_peer(state);
}

} // namespace

BENCHMARK(DoublesWrite_ours)->Name("DoublesWrite/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DoublesWrite_peer)->Name("DoublesWrite/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(DoublesRead_ours)->Name("DoublesRead/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DoublesRead_peer)->Name("DoublesRead/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(IntVectorWrite_ours)->Name("IntVectorWrite/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(IntVectorWrite_peer)->Name("IntVectorWrite/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(IntVectorRead_ours)->Name("IntVectorRead/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(IntVectorRead_peer)->Name("IntVectorRead/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(DoublesWriteOneByOne_ours)->Name("DoublesWriteOneByOne/ours")->Unit(benchmark::kMillisecond);
// Runs the same code as DoublesWrite/peer; a difference between those two readings shows the noise
// of the measurement.
BENCHMARK(DoublesWriteOneByOne_peer)->Name("DoublesWriteOneByOne/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(DoublesReadOneByOne_ours)->Name("DoublesReadOneByOne/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DoublesReadOneByOne_peer)->Name("DoublesReadOneByOne/peer")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return tvbench::runWithRatios(argc, argv);
}
