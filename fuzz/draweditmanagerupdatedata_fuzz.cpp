// Fuzz target of the sketch change records: the input (after a first byte that picks the
// binary or the text form) is read with DrawEditManagerUpdateData::deserializePolymorphic.
// It reads a record or fails with qnbase::Exception; a record read is written and read again
// to the same written form.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "cgrecordtestutil.h"
#include "draweditmanagerupdatedata.h"
#include "exception.h"
#include "prop.h"

namespace {

using qnutil::DrawEditManagerUpdateData;

std::shared_ptr<cgtest::CGRecordFactory> factory;

void loader() {
    if (!factory) {
        factory = std::make_shared<cgtest::CGRecordFactory>();
        DrawEditManagerUpdateData::registerCGFactory(factory);
    }
}

std::string written(const DrawEditManagerUpdateData& rec, bool binary) {
    qnbase::Prop prop;
    if (binary) {
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        rec.serialize(os, prop);
        return std::string(bytes.begin(), bytes.end());
    }
    std::ostringstream out;
    out.precision(17);
    OSerialTextStream os(out);
    rec.serialize(os, prop);
    return out.str();
}

std::shared_ptr<DrawEditManagerUpdateData> read(const std::string& input, bool binary) {
    try {
        if (binary) {
            SerialByteVector bytes(input.begin(), input.end());
            ISerialBinaryMemoryStream is(bytes);
            return DrawEditManagerUpdateData::deserializePolymorphic(is);
        }
        std::istringstream in(input);
        ISerialTextStream is(in);
        return DrawEditManagerUpdateData::deserializePolymorphic(is);
    } catch (const qnbase::Exception&) {
        return nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DrawEditManagerUpdateData::setCGHLibraryLoader(&loader);
    if (size == 0)
        return 0;
    const bool binary = data[0] % 2 == 0;
    auto rec = read(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), binary);
    if (!rec)
        return 0;
    const std::string first = written(*rec, binary);
    auto again = read(first, binary);
    if (!again || written(*again, binary) != first)
        std::abort();
    return 0;
}
