// Fuzz target of in-place block receiving: the input, cut into blocks at sizes taken from its
// first byte, goes to an InPlaceBlockDeserialization of an object of string pairs and doubles.
// Every block is taken or refused with qnbase::Exception; nothing is written outside the
// object's blocks, and an object complete after the input is sent again to the same stream.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "inplacetestutil.h"
#include "blockserialization.h"
#include "exception.h"

namespace {

class Table : public inplacetest::PairsAndDoubles {
public:
    // The most that parameters may ask this object to allocate.
    static constexpr std::int64_t c_maxBytes = 1 << 20;

    std::string getClassID() const override { return "FuzzTable"; }

    // Sizes from parameters bounded to c_maxBytes in all: the stream gives no total.
    void initFromParameters(const qnvec::Vector<int>& params) override {
        std::int64_t total = 0;
        for (int p : params)
            total += p < 0 ? 0 : p;
        if (total > c_maxBytes)
            QN_THROW("Invalid_block_data", "Size", total);
        int index = 0;
        initDataFromParameters(pairs, params, index);
        if (index < 0 || static_cast<std::size_t>(index) >= params.size() || params[index] < 0)
            QN_THROW("Invalid_block_data", "Parameter_index", index);
        values.resize(static_cast<std::size_t>(params[index]));
        complete = params.size() == static_cast<std::size_t>(index) + 1;
    }

    bool complete = false;
};

std::uint64_t streamSize(const Table& t) {
    std::uint64_t n = 4 + 4 * (1 + 2 * t.pairs.size() + 1) + 8 * t.values.size();
    for (const auto& [a, b] : t.pairs)
        n += a.size() + b.size();
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t step = 1 + data[0] % 32;
    auto target = std::make_shared<Table>();
    InPlaceBlockDeserialization receiver(target);
    std::size_t taken = 0;
    try {
        for (std::size_t at = 1; at < size; at += step) {
            const std::size_t end = std::min(at + step, size);
            receiver.putBlock(SerialByteVector(data + at, data + end));
            taken = end - 1;
        }
    } catch (const qnbase::Exception&) {
        return 0;
    }
    receiver.done();
    // A stream taken whole that filled the object exactly is sent again unchanged.
    if (!target->complete || taken != streamSize(*target))
        return 0;
    InPlaceBlockSerialization sender(target);
    sender.init();
    BlockOutVector out;
    sender.getBlock(static_cast<int>(taken) + 16, out);
    if (out.size() != taken || std::memcmp(out.data(), data + 1, taken) != 0)
        std::abort();
    return 0;
}
