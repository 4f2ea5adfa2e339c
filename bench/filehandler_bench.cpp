// Native files of 10^7 ints and 10^7 doubles saved and loaded in binary against fwrite and
// fread of the same bytes, and of 10^6 of each in text against fprintf and strtol/strtod.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "filehandler.h"
#include "prop.h"
#include "runinfo.h"
#include "serializable.h"

namespace {

// Measures how fast a record of one int vector and one double vector goes to disk and back through
// FileHandler, beside C library calls on the same numbers. Each benchmark builds its data with
// numbers(), whose first call also registers the factory for the record class, and works on a
// temporary file that it removes at the end. The load benchmarks write that file before timing
// starts. For FileHandler, the binary and text runs differ only in the file extension and the
// number of values.
constexpr std::size_t kBinaryCount = 10'000'000;
constexpr std::size_t kTextCount = 1'000'000;

// One int vector and one double vector, as a mesh record would hold them.
class NumbersRecord : public qnbase::Serializable {
public:
    // The order, ints before doubles, must be the same as in deserializeRaw, as the stream is read
    // back in sequence.
    void serializeRaw(OSerialStream& os, qnbase::Prop&) const override { os << ints << doubles; }
    void deserializeRaw(ISerialStream& is) override { is >> ints >> doubles; }
    std::string getClassID() const override { return "NumbersRecord"; }

    qnvec::Vector<int> ints;
    qnvec::Vector<double> doubles;
};

class NumbersFactory : public qnbase::SerialFactory {
public:
    // The id compared here must equal the one returned by getClassID. Any other id gives a null
    // pointer.
    std::shared_ptr<qnbase::Serializable> create(std::string classId, boost::any&) override {
        return classId == "NumbersRecord" ? std::make_shared<NumbersRecord>() : nullptr;
    }
};

std::shared_ptr<NumbersRecord> numbers(std::size_t count) {
    // The static initializer runs once per process, so repeated calls do not add the factory
    // again.
    static bool registered = [] {
        qnbase::Serializable::addFactory(std::make_shared<NumbersFactory>());
        return true;
    }();
    (void)registered;
    auto r = std::make_shared<NumbersRecord>();
    r->ints.resize(count);
    r->doubles.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        // The product is cut to its low 32 bits, which scatters the values over the whole int
        // range: k = 1 gives 2654435761 - 2^32 = -1640531535. The text runs thus meet both signs
        // and many digit counts.
        r->ints[k] = static_cast<int>(k * 2654435761u);
        // The + 3 keeps the divisor above zero. Signs and magnitudes alternate: k = 0 gives about
        // 0.000333, k = 1 gives -25000.
        r->doubles[k] = 1.0 / static_cast<double>(k + 3) * (k % 2 ? -1e5 : 1e-3);
    }
    return r;
}

// The process id keeps concurrent runs apart. Within a run, benchmarks with the same extension
// reuse one path, which works because they run one after another.
std::string tempPath(const char* extension) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/filehandler-bench-" + std::to_string(::getpid()) + extension;
}

// Widens byte by byte, so it suits ASCII paths only.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::uint64_t fileSize(const std::string& path) {
    // Opening at the end makes the first tellg the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return static_cast<std::uint64_t>(in.tellg());
}

// Handler, run info and properties are new on each call, so their construction is part of the
// measured time.
void save(const std::string& path, const std::shared_ptr<NumbersRecord>& record) {
    qnbase::FileHandler h(wide(path));
    qnutil::RunInfo info;
    qnbase::Prop prop;
    h.save(info, {record}, {u"obj1"}, prop);
}

void load(const std::string& path) {
    qnbase::FileHandler h(wide(path));
    qnutil::RunInfo info;
    // There is no Java VM in this program, so the Java object argument is null.
    jobject none = nullptr;
    h.load(info, nullptr, none);
    benchmark::DoNotOptimize(h.getObjs().data());
}

void BinarySave_ours(benchmark::State& state) {
    auto record = numbers(kBinaryCount);
    std::string path = tempPath(".kvnbin");
    for (auto _ : state) save(path, record);
    // Each iteration rewrites the file, so its final size is that of one save. It must be read
    // before the file is removed.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize(path)));
    std::remove(path.c_str());
}

void BinarySave_peer(benchmark::State& state) {
    auto record = numbers(kBinaryCount);
    std::string path = tempPath(".raw");
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(record->ints.data(), sizeof(int), record->ints.size(), f);
        std::fwrite(record->doubles.data(), sizeof(double), record->doubles.size(), f);
        // Closing inside the loop makes the flush of stdio's buffer count as part of the save.
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize(path)));
    std::remove(path.c_str());
}

void BinaryLoad_ours(benchmark::State& state) {
    std::string path = tempPath(".kvnbin");
    save(path, numbers(kBinaryCount));
    for (auto _ : state) load(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize(path)));
    std::remove(path.c_str());
}

void BinaryLoad_peer(benchmark::State& state) {
    auto record = numbers(kBinaryCount);
    std::string path = tempPath(".raw");
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(record->ints.data(), sizeof(int), record->ints.size(), f);
        std::fwrite(record->doubles.data(), sizeof(double), record->doubles.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        // New vectors in each iteration put allocation and zero-filling of the targets into the
        // measured time.
        std::vector<int> ints(kBinaryCount);
        std::vector<double> doubles(kBinaryCount);
        FILE* f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(ints.data(), sizeof(int), ints.size(), f));
        benchmark::DoNotOptimize(std::fread(doubles.data(), sizeof(double), doubles.size(), f));
        std::fclose(f);
        benchmark::DoNotOptimize(doubles.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize(path)));
    std::remove(path.c_str());
}

// 17 significant digits are enough to restore a double exactly. The space after each number is the
// separator that the parser relies on.
void writePrintf(const std::string& path, const NumbersRecord& record) {
    FILE* f = std::fopen(path.c_str(), "w");
    for (int v : record.ints) std::fprintf(f, "%d ", v);
    for (double v : record.doubles) std::fprintf(f, "%.17g ", v);
    std::fclose(f);
}

void TextSave_ours(benchmark::State& state) {
    auto record = numbers(kTextCount);
    std::string path = tempPath(".kvntxt");
    for (auto _ : state) save(path, record);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize(path)));
    std::remove(path.c_str());
}

void TextSave_peer(benchmark::State& state) {
    auto record = numbers(kTextCount);
    std::string path = tempPath(".txt");
    for (auto _ : state) writePrintf(path, *record);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize(path)));
    std::remove(path.c_str());
}

void TextLoad_ours(benchmark::State& state) {
    std::string path = tempPath(".kvntxt");
    save(path, numbers(kTextCount));
    for (auto _ : state) load(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize(path)));
    std::remove(path.c_str());
}

void TextLoad_peer(benchmark::State& state) {
    std::string path = tempPath(".txt");
    writePrintf(path, *numbers(kTextCount));
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        // The whole file is read into a string first; its terminating null character stops the
        // last strtod.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int> ints(kTextCount);
        std::vector<double> doubles(kTextCount);
        char* p = text.data();
        // Each call skips the leading space and moves p past the number it has read, so the ints
        // must come first, in the count and order that writePrintf used.
        for (int& v : ints) v = static_cast<int>(std::strtol(p, &p, 10));
        for (double& v : doubles) v = std::strtod(p, &p);
        benchmark::DoNotOptimize(doubles.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize(path)));
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BinarySave_ours)->Name("BinarySave/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BinarySave_peer)->Name("BinarySave/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BinaryLoad_ours)->Name("BinaryLoad/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BinaryLoad_peer)->Name("BinaryLoad/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(TextSave_ours)->Name("TextSave/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(TextSave_peer)->Name("TextSave/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(TextLoad_ours)->Name("TextLoad/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(TextLoad_peer)->Name("TextLoad/peer")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return tvbench::runWithRatios(argc, argv);
}
