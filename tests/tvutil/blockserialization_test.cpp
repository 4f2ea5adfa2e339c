// Tests of sequential, random-access and in-place block transfer.
#include "blockserialization.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "inplacetestutil.h"
#include "recordtestutil.h"

namespace {

using recordtest::expectKey;
using serialtest::thrown;

const std::string c_file = "blockserialization";

// A plain record: a vector of ints whose size sets the image size (36 + 4 + 4n bytes).
class Numbers : public qnbase::Serializable {
public:
    static constexpr const char* c_id = "TestNums";

    void serializeRaw(OSerialStream& os, qnbase::Prop&) const override { os << values; }
    void deserializeRaw(ISerialStream& is) override { is >> values; }
    std::string getClassID() const override { return c_id; }

    qnvec::Vector<int> values;
};

// String pairs and doubles that travel in place.
using inplacetest::Table;

// An in-place object without parameters: five fixed bytes.
using inplacetest::Fixed;

class Factory : public qnbase::SerialFactory {
public:
    std::shared_ptr<qnbase::Serializable> create(std::string classId, boost::any&) override {
        if (classId == Numbers::c_id)
            return std::make_shared<Numbers>();
        return nullptr;
    }
};

std::shared_ptr<Numbers> numbers(int n) {
    auto obj = std::make_shared<Numbers>();
    for (int i = 0; i < n; ++i)
        obj->values.push_back(static_cast<int>(static_cast<std::uint32_t>(i) * 1000003u - 7u));  // wraps, no overflow
    return obj;
}

SerialByteVector toReceived(const BlockOutVector& block) {
    return SerialByteVector(reinterpret_cast<const unsigned char*>(block.data()),
                            reinterpret_cast<const unsigned char*>(block.data()) + block.size());
}

// The blocks of a sequential transfer with the given maximum, up to the first empty one.
std::vector<BlockOutVector> sendAll(BlockSerialization& sender, int maxSize) {
    std::vector<BlockOutVector> blocks;
    for (;;) {
        BlockOutVector block;
        sender.getBlock(maxSize, block);
        if (block.empty())
            return blocks;
        blocks.push_back(block);
    }
}

TEST(BlockSerializationTest, BlocksCarryTheHeaderAndTheImage) {
    auto sent = numbers(15);
    ASSERT_EQ(Serialization(sent).getSize(), 100);
    struct Case {
        int maxSize;
        std::vector<std::size_t> sizes;
    };
    const Case cases[] = {
        {40, {40, 40, 28}},
        // The header alone, then the image in blocks of 8.
        {8, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 4}},
        {108, {108}},
        {5000, {108}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxSize);
        BlockSerialization sender(sent);
        sender.init();
        std::vector<BlockOutVector> blocks = sendAll(sender, c.maxSize);
        std::vector<std::size_t> sizes;
        for (const auto& b : blocks)
            sizes.push_back(b.size());
        EXPECT_EQ(sizes, c.sizes);

        double announced = 0;
        std::memcpy(&announced, blocks[0].data(), 8);
        EXPECT_EQ(announced, 100.0);

        auto target = std::make_shared<Numbers>();
        BlockDeserialization receiver(target);
        for (const auto& b : blocks)
            receiver.putBlock(toReceived(b));
        receiver.done();
        EXPECT_EQ(target->values, sent->values);
    }
}

TEST(BlockSerializationTest, EmptyRequestsHandOutNothing) {
    auto sent = numbers(3);
    BlockSerialization sender(sent);
    sender.init();
    BlockOutVector first;
    sender.getBlock(10, first);
    ASSERT_EQ(first.size(), 10u);
    for (int size : {0, -1, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(size);
        BlockOutVector block(3, 'x');
        sender.getBlock(size, block);
        EXPECT_TRUE(block.empty());
    }
    BlockOutVector rest;
    sender.getBlock(1000, rest);

    auto target = std::make_shared<Numbers>();
    BlockDeserialization receiver(target);
    receiver.putBlock(toReceived(first));
    receiver.putBlock(toReceived(rest));
    receiver.done();
    EXPECT_EQ(target->values, sent->values);
}

// The blocks handed out in place (nextBlock, as the Java methods send them) against the
// copied ones, and the same blocks received from bytes in place against received vectors:
// images of 0, 1, one block, one block and one, and many blocks of ints.
TEST(BlockSerializationTest, PiecesInPlaceMatchCopiedBlocks) {
    constexpr int c_block = 64;
    const std::size_t emptyImage = Serialization(numbers(0)).getSize();
    for (int n : {0, 1, 16, 17, 100}) {
        auto sent = numbers(n);
        for (int maxSize : {8, 9, c_block, static_cast<int>(emptyImage) + 8, c_block + 1}) {
            SCOPED_TRACE(::testing::Message() << n << " ints, blocks of " << maxSize);
            BlockSerialization copied(sent), viewed(sent);
            copied.init();
            viewed.init();
            auto fromBlocks = std::make_shared<Numbers>(), fromBytes = std::make_shared<Numbers>();
            BlockDeserialization byBlock(fromBlocks), byBytes(fromBytes);
            for (;;) {
                BlockOutVector expected;
                copied.getBlock(maxSize, expected);
                const BlockPieces pieces = viewed.nextBlock(maxSize);
                BlockOutVector got(pieces.first.begin(), pieces.first.end());
                got.insert(got.end(), pieces.second.begin(), pieces.second.end());
                ASSERT_EQ(got, expected);
                if (expected.empty())
                    break;
                byBlock.putBlock(toReceived(expected));
                byBytes.putBytes(reinterpret_cast<const unsigned char*>(got.data()), got.size());
            }
            byBlock.done();
            byBytes.done();
            EXPECT_EQ(fromBlocks->values, sent->values);
            EXPECT_EQ(fromBytes->values, sent->values);
        }
    }
}

TEST(BlockSerializationTest, HeaderMustFitTheFirstBlock) {
    BlockSerialization sender(numbers(1));
    sender.init();
    BlockOutVector block;
    auto e = thrown([&] { sender.getBlock(7, block); });
    expectKey(e, "Invalid_block_data", c_file);
    sender.getBlock(8, block);
    EXPECT_EQ(block.size(), 8u);

    auto target = std::make_shared<Numbers>();
    BlockDeserialization receiver(target);
    expectKey(thrown([&] { receiver.putBlock(SerialByteVector(7, 0)); }), "Invalid_block_data", c_file);
    // The refused block left nothing behind: a full transfer still goes through.
    BlockSerialization again(numbers(4));
    again.init();
    for (const auto& b : sendAll(again, 16))
        receiver.putBlock(toReceived(b));
    receiver.done();
    EXPECT_EQ(target->values, numbers(4)->values);
}

TEST(BlockSerializationTest, AnyAnnouncedCountOnlyReserves) {
    auto sent = numbers(6);
    BlockSerialization sender(sent);
    sender.init();
    std::vector<BlockOutVector> blocks = sendAll(sender, 20);
    for (double announced :
         {0.0, -1.0, 1e300, std::nan(""), std::numeric_limits<double>::infinity(), 9.3e18 /* above 2^63 */}) {
        SCOPED_TRACE(announced);
        SerialByteVector first = toReceived(blocks[0]);
        std::memcpy(first.data(), &announced, 8);
        auto target = std::make_shared<Numbers>();
        BlockDeserialization receiver(target);
        receiver.putBlock(first);
        for (std::size_t i = 1; i < blocks.size(); ++i)
            receiver.putBlock(toReceived(blocks[i]));
        receiver.done();
        EXPECT_EQ(target->values, sent->values);
    }
}

// Ints, doubles, flags and characters written and read one value at a time (4 + 14n bytes
// of record), so that single values fall across every boundary of the receiver's storage.
class Scalars : public qnbase::Serializable {
public:
    void serializeRaw(OSerialStream& os, qnbase::Prop&) const override {
        os << static_cast<int>(values.size());
        for (int v : values)
            os << v << v * 0.5 << (v % 3 == 0) << static_cast<char>(v);
    }
    void deserializeRaw(ISerialStream& is) override {
        int n = 0;
        is >> n;
        values.clear();
        for (int k = 0; k < n; ++k) {
            int v = 0;
            double half = 0;
            bool third = false;
            char low = 0;
            is >> v >> half >> third >> low;
            EXPECT_EQ(half, v * 0.5);
            EXPECT_EQ(third, v % 3 == 0);
            EXPECT_EQ(low, static_cast<char>(v));
            values.push_back(v);
        }
    }
    std::string getClassID() const override { return "TestScalars"; }

    qnvec::Vector<int> values;
};

// Sends sent in blocks of blockSize, the header's count replaced by announced, receives them
// into a fresh T and reads it twice (the bytes stay).
template <class T> void expectArrivesWhole(const T& sent, int blockSize, double announced) {
    BlockSerialization sender(std::make_shared<T>(sent));
    sender.init();
    const std::vector<BlockOutVector> blocks = sendAll(sender, blockSize);
    SerialByteVector first = toReceived(blocks[0]);
    std::memcpy(first.data(), &announced, 8);
    auto target = std::make_shared<T>();
    BlockDeserialization receiver(target);
    receiver.putBlock(first);
    for (std::size_t i = 1; i < blocks.size(); ++i)
        receiver.putBlock(toReceived(blocks[i]));
    receiver.done();
    EXPECT_EQ(target->values, sent.values);
    target->values.clear();
    receiver.done();
    EXPECT_EQ(target->values, sent.values);
}

// The receiver keeps arriving bytes in storage it sizes itself, by the announced count while
// that covers them: counts around the block size, under a true, a short, a zero and a huge
// announcement, with blocks that cut values, arrive byte for byte.
TEST(BlockSerializationTest, ImagesArriveWholeAcrossBlocksWhateverIsAnnounced) {
    for (int block : {4096, 4099}) {
        // The first block carries the 8-byte header and 40 bytes of record before the ints.
        const int oneBlock = (block - 8 - 40) / 4;
        for (int n : {0, 1, oneBlock, oneBlock + 1, 40 * oneBlock + 3}) {
            Numbers ints;
            Scalars scalars;
            for (int i = 0; i < n; ++i) {
                ints.values.push_back(i * 31 - 7);
                scalars.values.push_back(i * 7919 - 3);
            }
            const double size = Serialization(std::make_shared<Numbers>(ints)).getSize();
            for (double announced : {size, size / 3, 0.0, 1e12}) {
                SCOPED_TRACE("block " + std::to_string(block) + ", " + std::to_string(n) + " values, announced " +
                             std::to_string(announced));
                expectArrivesWhole(ints, block, announced);
                expectArrivesWhole(scalars, block, announced * 3.5);
            }
        }
    }
}

TEST(BlockSerializationTest, DoneRefusesWrongOrShortImages) {
    // An image of another class.
    class Other : public Numbers {
        std::string getClassID() const override { return "TestOther"; }
    };
    auto other = std::make_shared<Other>();
    BlockSerialization sender(other);
    sender.init();
    auto target = std::make_shared<Numbers>();
    BlockDeserialization receiver(target);
    for (const auto& b : sendAll(sender, 64))
        receiver.putBlock(toReceived(b));
    expectKey(thrown([&] { receiver.done(); }), "Incompatible_version", "serializable");

    // An image cut short.
    BlockSerialization full(numbers(5));
    full.init();
    auto blocks = sendAll(full, 30);
    BlockDeserialization cut(std::make_shared<Numbers>());
    cut.putBlock(toReceived(blocks[0]));
    expectKey(thrown([&] { cut.done(); }), "End_of_file_reached", "serialstream");
}

// Transfers one after another on one thread reuse the storage of those before them: a large
// image, then smaller and larger ones, each read back whole with nothing of an earlier image in
// it, and two transfers at once (a second sender and receiver while the first are alive).
TEST(BlockSerializationTest, TransfersInTurnReuseStorageWithoutMixingImages) {
    auto transfer = [](const std::shared_ptr<Numbers>& sent, int blockSize) {
        BlockSerialization sender(sent);
        sender.init();
        auto target = std::make_shared<Numbers>();
        BlockDeserialization receiver(target);
        for (const BlockOutVector& block : sendAll(sender, blockSize))
            receiver.putBlock(toReceived(block));
        receiver.done();
        return target->values;
    };
    // Images of several MiB are copied past the cache, at any alignment and in pieces of any
    // length (the blocks of 4099 bytes).
    const std::pair<int, int> runs[] = {{300000, 65536}, {10, 65536},      {0, 65536},      {5000000, 65536},
                                        {1, 65536},      {300000, 65536}, {2000001, 4099}, {1500000, 4096}};
    for (const auto& [n, blockSize] : runs) {
        SCOPED_TRACE(std::to_string(n) + " values in blocks of " + std::to_string(blockSize));
        const auto sent = numbers(n);
        EXPECT_EQ(transfer(sent, blockSize), sent->values);
    }
    const auto first = numbers(200000), second = numbers(70000);
    BlockSerialization outer(first);
    outer.init();
    EXPECT_EQ(transfer(second, 4096), second->values);
    auto target = std::make_shared<Numbers>();
    BlockDeserialization receiver(target);
    for (const BlockOutVector& block : sendAll(outer, 65536))
        receiver.putBlock(toReceived(block));
    receiver.done();
    EXPECT_EQ(target->values, first->values);
}

TEST(SerializationTest, RangesAreClampedToTheImage) {
    auto sent = numbers(15);
    Serialization image(sent);
    ASSERT_EQ(image.getSize(), 100);
    BlockOutVector all;
    image.getBlock(0, 100, all);
    struct Case {
        int offset;
        int length;
        std::size_t start;
        std::size_t end;
    };
    const Case cases[] = {
        {-5, 10, 0, 5},
        {0, 0, 0, 0},
        {90, 20, 90, 100},
        {100, 5, 100, 100},
        {150, 5, 100, 100},
        {-10, 5, 0, 0},
        {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 100, 100},
        {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
        BlockOutVector out(7, 'x');
        image.getBlock(c.offset, c.length, out);
        EXPECT_EQ(out, BlockOutVector(all.begin() + static_cast<std::ptrdiff_t>(c.start),
                                      all.begin() + static_cast<std::ptrdiff_t>(c.end)));
    }
    BlockOutVector out;
    EXPECT_THROW(image.getBlock(10, -1, out), std::length_error);
}

TEST(SerializationTest, RangesReassembleInAnyOrder) {
    qnbase::Serializable::addFactory(std::make_shared<Factory>());
    auto sent = numbers(15);
    Serialization image(sent);
    Deserialization buffer(image.getSize());
    for (int offset : {60, 0, 90, 30}) {
        BlockOutVector part;
        image.getBlock(offset, 30, part);
        // A block that runs past the buffer's end keeps only what fits.
        if (offset == 90)
            part.resize(40, 'z');
        buffer.setBlock(offset, toReceived(part));
    }
    auto back = std::dynamic_pointer_cast<Numbers>(buffer.getSerializable());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->values, sent->values);
    // The buffer stays: it reads again.
    EXPECT_TRUE(std::dynamic_pointer_cast<Numbers>(buffer.getSerializable()));
}

TEST(SerializationTest, UnsetBytesReadAsZeros) {
    qnbase::Serializable::addFactory(std::make_shared<Factory>());
    auto sent = numbers(3);
    Serialization image(sent);
    Deserialization buffer(image.getSize());
    BlockOutVector head;
    image.getBlock(0, image.getSize() - 4, head);
    buffer.setBlock(-3, toReceived(head));
    auto back = std::dynamic_pointer_cast<Numbers>(buffer.getSerializable());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->values, (qnvec::Vector<int>{sent->values[0], sent->values[1], 0}));
    buffer.setBlock(image.getSize() + 5, SerialByteVector(4, 0xff));
    EXPECT_EQ(std::dynamic_pointer_cast<Numbers>(buffer.getSerializable())->values, back->values);
}

TEST(SerializationTest, UnknownClassAndNegativeSizeAreRefused) {
    Serialization image(numbers(2));
    Deserialization buffer(image.getSize());
    BlockOutVector all;
    image.getBlock(0, image.getSize(), all);
    buffer.setBlock(0, toReceived(all));
    expectKey(thrown([&] { buffer.getSerializable(); }), "Unknown_class", "serializable");
    EXPECT_THROW(Deserialization(-1), std::length_error);
}

std::shared_ptr<Table> sampleTable() {
    auto t = std::make_shared<Table>();
    t->pairs = {{"alpha", ""}, {"", "b"}, {std::string("c\0d", 3), "\xE9\xFF"}};
    t->values = {1.5, -0.0, 1e-310, std::numeric_limits<double>::infinity()};
    return t;
}

// The whole in-place stream in blocks of the given size.
std::vector<BlockOutVector> sendInPlace(const std::shared_ptr<qnbase::InPlaceSerializable>& obj, int size) {
    InPlaceBlockSerialization sender(obj);
    sender.init();
    return sendAll(sender, size);
}

BlockOutVector joined(const std::vector<BlockOutVector>& blocks) {
    BlockOutVector all;
    for (const auto& b : blocks)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

TEST(InPlaceBlockTest, ObjectIsRebuiltWhateverTheBlockSize) {
    auto sent = sampleTable();
    const BlockOutVector stream = joined(sendInPlace(sent, 1 << 20));
    // Count, 8 parameters (3 pairs of lengths, the value count), the characters, the doubles;
    // the empty strings register no block.
    ASSERT_EQ(stream.size(), 4u + 4 * 8 + 5 + 1 + 3 + 2 + 4 * 8);
    for (int size : {1, 3, 4, 7, 36, 1 << 20}) {
        SCOPED_TRACE(size);
        auto blocks = sendInPlace(sent, size);
        for (const auto& b : blocks)
            EXPECT_LE(b.size(), static_cast<std::size_t>(size));
        EXPECT_EQ(joined(blocks), stream);

        auto target = std::make_shared<Table>();
        InPlaceBlockDeserialization receiver(target);
        for (const auto& b : blocks)
            receiver.putBlock(toReceived(b));
        receiver.done();
        EXPECT_EQ(target->pairs, sent->pairs);
        ASSERT_EQ(target->values.size(), sent->values.size());
        EXPECT_EQ(std::memcmp(target->values.data(), sent->values.data(), 4 * sizeof(double)), 0);
    }
}

TEST(InPlaceBlockTest, ObjectWithoutParameters) {
    auto sent = std::make_shared<Fixed>();
    std::memcpy(sent->bytes, "\x01\x02\x03\x04\x05", 5);
    const BlockOutVector stream = joined(sendInPlace(sent, 64));
    EXPECT_EQ(stream, BlockOutVector({0, 0, 0, 0, 1, 2, 3, 4, 5}));

    auto target = std::make_shared<Fixed>();
    InPlaceBlockDeserialization receiver(target);
    // Three bytes wait; the fourth completes the count, and the data follows in the same call.
    receiver.putBlock(SerialByteVector(stream.begin(), stream.begin() + 3));
    receiver.putBlock(SerialByteVector(stream.begin() + 3, stream.begin() + 6));
    EXPECT_EQ(target->bytes[1], 2);
    receiver.putBlock(SerialByteVector(stream.begin() + 6, stream.end()));
    EXPECT_EQ(std::memcmp(target->bytes, sent->bytes, 5), 0);
}

TEST(InPlaceBlockTest, MalformedStreamsAreRefused) {
    const BlockOutVector good = joined(sendInPlace(sampleTable(), 1 << 20));
    struct Case {
        const char* name;
        SerialByteVector bytes;
        const char* param;
    };
    auto withCount = [](int count) {
        SerialByteVector bytes;
        recordtest::appendInt(bytes, count);
        return bytes;
    };
    SerialByteVector surplus = toReceived(good);
    surplus.push_back(0x55);
    const Case cases[] = {
        {"negative parameter count", withCount(-1), "Parameter_count"},
        {"parameters of 2^31 bytes", withCount(0x20000000), "Parameter_count"},
        {"one byte beyond the last block", surplus, "Surplus_bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = std::make_shared<Table>();
        InPlaceBlockDeserialization receiver(target);
        auto e = thrown([&] { receiver.putBlock(c.bytes); });
        expectKey(e, "Invalid_block_data", c_file);
        ASSERT_EQ(e.params.size(), 1u);
        EXPECT_EQ(e.params[0].first, c.param);
    }

    // A refused surplus writes nothing of its block.
    auto target = std::make_shared<Table>();
    InPlaceBlockDeserialization receiver(target);
    receiver.putBlock(SerialByteVector(good.begin(), good.end() - 8));
    SerialByteVector tail(good.end() - 8, good.end());
    tail.push_back(1);
    EXPECT_FALSE(thrown([&] { receiver.putBlock(tail); }).key.empty());
    EXPECT_EQ(target->values[3], 0.0);
    receiver.putBlock(SerialByteVector(good.end() - 8, good.end()));
    EXPECT_EQ(target->values[3], std::numeric_limits<double>::infinity());
}

TEST(InPlaceBlockTest, SenderCopiesOutliveTheOriginal) {
    auto sent = sampleTable();
    const BlockOutVector stream = joined(sendInPlace(sent, 1 << 20));
    auto original = std::make_unique<InPlaceBlockSerialization>(sent);
    original->init();
    BlockOutVector first;
    original->getBlock(10, first);
    InPlaceBlockSerialization copy(*original);
    InPlaceBlockSerialization moved(std::move(*original));
    original.reset();
    BlockOutVector rest;
    copy.getBlock(1 << 20, rest);
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(first, stream);

    BlockOutVector negative;
    EXPECT_THROW(moved.getBlock(-1, negative), std::length_error);
    moved.getBlock(1 << 20, rest);
    EXPECT_EQ(rest.size(), stream.size() - 10);
}

} // namespace
