// Fuzz target of sequential and random-access block receiving: the input, cut into blocks at
// sizes taken from its first byte, goes to a BlockDeserialization and, whole, to a
// Deserialization. Either reads an object or fails with qnbase::Exception; an object read
// is written and read again to the same image.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "blockserialization.h"
#include "exception.h"

namespace {

// A record with fields of several kinds.
class Sample : public qnbase::Serializable {
public:
    void serializeRaw(OSerialStream& os, qnbase::Prop&) const override {
        os << name << ids << values << flag;
    }
    void deserializeRaw(ISerialStream& is) override { is >> name >> ids >> values >> flag; }
    std::string getClassID() const override { return "FuzzSample"; }

    std::string name;
    qnvec::Vector<int> ids;
    qnvec::Vector<double> values;
    bool flag = false;
};

class Factory : public qnbase::SerialFactory {
public:
    std::shared_ptr<qnbase::Serializable> create(std::string classId, boost::any&) override {
        return classId == "FuzzSample" ? std::make_shared<Sample>() : nullptr;
    }
};

SerialByteVector imageOf(const std::shared_ptr<qnbase::Serializable>& obj) {
    Serialization image(obj);
    BlockOutVector bytes;
    image.getBlock(0, image.getSize(), bytes);
    return SerialByteVector(bytes.begin(), bytes.end());
}

// Reads the image into a fresh Sample; false when it fails.
bool readsBack(const SerialByteVector& image, SerialByteVector& again) {
    try {
        Deserialization buffer(static_cast<int>(image.size()));
        buffer.setBlock(0, image);
        again = imageOf(buffer.getSerializable());
        return true;
    } catch (const qnbase::Exception&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        qnbase::Serializable::addFactory(std::make_shared<Factory>());
        return true;
    }();
    (void)registered;
    if (size == 0)
        return 0;
    const std::size_t step = 1 + data[0] % 64;
    const SerialByteVector input(data + 1, data + size);

    auto target = std::make_shared<Sample>();
    BlockDeserialization receiver(target);
    try {
        // The first block carries the header and step - 1 more bytes (or is refused when the
        // input is shorter than the header); every later block step bytes.
        std::size_t at = 0;
        for (std::size_t n = 7 + step; at < input.size(); at += n, n = step) {
            const std::size_t end = std::min(at + n, input.size());
            receiver.putBlock(SerialByteVector(input.begin() + static_cast<std::ptrdiff_t>(at),
                                               input.begin() + static_cast<std::ptrdiff_t>(end)));
        }
        receiver.done();
        SerialByteVector image = imageOf(target), again;
        if (!readsBack(image, again) || again != image)
            std::abort();
    } catch (const qnbase::Exception&) {
    }

    SerialByteVector first;
    if (readsBack(input, first)) {
        SerialByteVector second;
        if (!readsBack(first, second) || second != first)
            std::abort();
    }
    return 0;
}
