// The three ways of cutting a serialized object into blocks for the Java side and putting it
// back: sequential blocks (BlockSerialization, BlockDeserialization), random-access ranges
// (Serialization, Deserialization) and in-place blocks copied straight out of and into an
// object's memory (InPlaceBlockSerialization, InPlaceBlockDeserialization, InPlaceSerDataHolder).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "qnvecalloc.h"
#include "serializable.h"
#include "serialstream.h"
#include "tvutil_export.h"

// The blocks that senders hand out.
using BlockOutVector = qnvec::Vector<char>;

// One block of a sender as two pieces that follow each other (either may be empty), viewing
// the sender's own memory until its next call.
struct BlockPieces {
    std::span<const char> first;
    std::span<const char> second;
    std::size_t size() const noexcept { return first.size() + second.size(); }
};

namespace qnserial {

// Bytes in the storage of the system's vectors whose room beyond the size is left unwritten:
// the buffers of a block transfer, each byte of which is written once, by the copy that fills
// it. Copies copy the bytes; a moved-from buffer is empty.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer& other) { append(other.data(), other.size()); }
    ByteBuffer(ByteBuffer&& other) noexcept { swap(other); }
    ByteBuffer& operator=(const ByteBuffer& other) {
        if (this != &other) {
            clear();
            append(other.data(), other.size());
        }
        return *this;
    }
    ByteBuffer& operator=(ByteBuffer&& other) noexcept {
        ByteBuffer(std::move(other)).swap(*this);
        return *this;
    }
    ~ByteBuffer() {
        if (data_) qnvec::freeStorage(data_, 2);
    }

    void swap(ByteBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }
    unsigned char* data() noexcept { return data_; }
    const unsigned char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }
    void clear() noexcept { size_ = 0; }
    // Room for at least n bytes in all, the bytes held kept; std::bad_alloc when there is none.
    void reserve(std::size_t n) {
        if (n <= capacity_) return;
        auto* grown = static_cast<unsigned char*>(qnvec::allocStorage(n, 2));
        if (!grown) throw std::bad_alloc();
        if (size_ != 0) std::memcpy(grown, data_, size_);
        if (data_) qnvec::freeStorage(data_, 2);
        data_ = grown;
        capacity_ = n;
    }
    // Room for count more bytes, the capacity at least doubling when it must grow.
    void makeRoom(std::size_t count) {
        if (count > SIZE_MAX - size_) throw std::length_error("ByteBuffer");
        if (count > capacity_ - size_) reserve(std::max(size_ + count, 2 * capacity_));
    }
    // Adds count bytes within the capacity, left for the caller to write; their address.
    unsigned char* extend(std::size_t count) noexcept {
        unsigned char* at = data_ + size_;
        size_ += count;
        return at;
    }
    void append(const void* bytes, std::size_t count) {
        makeRoom(count);
        if (count != 0) std::memcpy(extend(count), bytes, count);
    }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace qnserial

// The raw data blocks of one in-place object: (length in bytes, address) pairs in the order
// registered. The holder owns neither the object's memory nor anything the addresses point to;
// the blocks must stay where they are while a transfer runs.
class TVUTIL_API InPlaceSerDataHolder {
public:
    explicit InPlaceSerDataHolder(const std::shared_ptr<qnbase::InPlaceSerializable>& object);

    // Appends the block; a length of 0 or less registers nothing.
    void addDataBlock(int length, void* address);

private:
    friend class InPlaceBlockSerialization;
    friend class InPlaceBlockDeserialization;

    std::shared_ptr<qnbase::InPlaceSerializable> object_;
    std::vector<std::pair<int32_t, void*>> blocks_;
};

// Sends an object in blocks: the concatenated blocks are the image's byte count as an 8-byte
// little-endian double, then the image (what serialize writes into a binary memory stream with
// an empty property list). Shares the object; copies copy the image and counters. A sender's
// image and a receiver's storage outlive them as spares of the thread that destroys them (at
// most four buffers, 128 MiB in all, per thread), which the next transfer there writes into.
class TVUTIL_API BlockSerialization {
public:
    explicit BlockSerialization(const std::shared_ptr<qnbase::Serializable>& object);
    BlockSerialization(const BlockSerialization& other) = default;
    BlockSerialization(BlockSerialization&& other) noexcept = default;
    BlockSerialization& operator=(const BlockSerialization& other) = default;
    BlockSerialization& operator=(BlockSerialization&& other) noexcept = default;
    virtual ~BlockSerialization();

    // Serializes the object into the image and starts over. An image of 2^31 bytes or more
    // throws "Serialized_object_too_large" (parameter "Size").
    virtual void init();
    // out becomes the next block of at most maxSize bytes (a negative size counts as 0); the
    // first block starts with the 8-byte header, so its maxSize must be at least 8 (else
    // "Invalid_block_data", parameter "Block_size"). Once everything is out, blocks are empty.
    virtual void getBlock(int maxSize, BlockOutVector& out);
    // The block getBlock would give, without copying it: the header, then the image bytes
    // (BlockPieces). The same failures as getBlock.
    virtual BlockPieces nextBlock(int maxSize);

protected:
    std::shared_ptr<qnbase::Serializable> object_;

private:
    qnserial::ByteBuffer image_;
    char header_[8] = {};
    bool headerSent_ = false;
    std::uint64_t position_ = 0;
};

// Receives the blocks of a BlockSerialization and reads them into a target made beforehand.
// The announced byte count only sizes memory (a reservation up to a fixed bound, and the
// image's growth while it covers the bytes that arrived); it is not compared with what arrives.
class TVUTIL_API BlockDeserialization {
public:
    explicit BlockDeserialization(const std::shared_ptr<qnbase::Serializable>& target);
    BlockDeserialization(const BlockDeserialization& other) = default;
    BlockDeserialization(BlockDeserialization&& other) noexcept = default;
    BlockDeserialization& operator=(const BlockDeserialization& other) = default;
    BlockDeserialization& operator=(BlockDeserialization&& other) noexcept = default;
    virtual ~BlockDeserialization();

    // Appends the block (the first without its 8-byte header). A first block shorter than 8
    // bytes throws "Invalid_block_data" (parameter "Block_size"); bytes that would make the image
    // 2^31 bytes or more throw "Invalid_block_data" (parameter "Image_size"). Nothing is kept
    // from a refused block.
    virtual void putBlock(const SerialByteVector& block);
    // putBlock of the size bytes at bytes, which the call only reads.
    virtual void putBytes(const unsigned char* bytes, std::uint64_t size);
    // Reads the target from the collected bytes with deserialize ("Incompatible_version" for an
    // image of another class; stream and field errors pass through). The bytes stay.
    virtual void done();

protected:
    std::shared_ptr<qnbase::Serializable> target_;

private:
    void append(const unsigned char* bytes, std::uint64_t count);

    // The image in consecutive chunks, filled in order: arriving bytes are copied once and
    // never moved.
    std::vector<qnserial::ByteBuffer> chunks_;
    std::uint64_t size_ = 0;
    bool headerReceived_ = false;
    std::uint64_t announced_ = 0;
};

// The serialized image of an object, handed out by byte range.
class TVUTIL_API Serialization {
public:
    // Serializes the object at once; an image of 2^31 bytes or more throws
    // "Serialized_object_too_large" (parameter "Size").
    explicit Serialization(const std::shared_ptr<qnbase::Serializable>& object);
    Serialization(const Serialization& other) = default;
    Serialization& operator=(const Serialization& other) = default;

    int getSize() const { return static_cast<int>(image_.size()); }
    // out becomes the image bytes from offset to offset + length, both clamped to the image.
    // A negative length throws std::length_error.
    void getBlock(int offset, int length, BlockOutVector& out) const;

private:
    SerialByteVector image_;
};

// A buffer of fixed size that receives byte ranges of an image and reads an object from it.
class TVUTIL_API Deserialization {
public:
    // size zero bytes; a negative size throws std::length_error.
    explicit Deserialization(int size);
    Deserialization(const Deserialization& other) = default;
    Deserialization& operator=(const Deserialization& other) = default;

    // Copies bytes to the buffer at offset (clamped to the buffer), cut at its end.
    void setBlock(int offset, const SerialByteVector& bytes);
    // A new object read from the whole buffer with deserializePolymorphic ("Unknown_class" for
    // an unknown class identifier). The buffer is unchanged.
    std::shared_ptr<qnbase::Serializable> getSerializable() const;

private:
    SerialByteVector buffer_;
};

// Sends an in-place object as the concatenation of its data blocks: the parameter count
// (int32), the parameters (int32 each) and the object's own blocks, raw. Copies share the
// parameter blocks; moves leave the source with nothing to send.
class TVUTIL_API InPlaceBlockSerialization : public BlockSerialization {
public:
    explicit InPlaceBlockSerialization(const std::shared_ptr<qnbase::InPlaceSerializable>& object);
    InPlaceBlockSerialization(const InPlaceBlockSerialization& other) = default;
    InPlaceBlockSerialization(InPlaceBlockSerialization&& other) noexcept = default;
    InPlaceBlockSerialization& operator=(const InPlaceBlockSerialization& other) = default;
    InPlaceBlockSerialization& operator=(InPlaceBlockSerialization&& other) noexcept = default;
    ~InPlaceBlockSerialization() override;

    // Builds the block list from the object's parameters and blocks and starts over.
    void init() override;
    // out becomes the next at most maxSize bytes, cut at any byte; empty after the last data
    // block. A negative maxSize throws std::length_error.
    void getBlock(int maxSize, BlockOutVector& out) override;
    // getBlock's block, copied into a buffer of the sender's own.
    BlockPieces nextBlock(int maxSize) override;

private:
    void addIntBlock(const qnvec::Vector<int>& values);

    InPlaceSerDataHolder holder_;
    BlockOutVector block_;
    std::vector<std::shared_ptr<qnvec::Vector<int>>> ownedBlocks_;
    int32_t blockIndex_ = 0;
    int32_t blockOffset_ = 0;
};

// Receives the blocks of an InPlaceBlockSerialization into an empty object of the same class:
// collects the parameter count and the parameters, sizes the object from them
// (initFromParameters), then copies every further byte straight into its registered blocks.
// Refusals throw "Invalid_block_data": a negative parameter count, or one whose parameters
// would take 2^31 bytes or more (parameter "Parameter_count"); bytes beyond the last
// registered block (parameter "Surplus_bytes", nothing of the block is written).
class TVUTIL_API InPlaceBlockDeserialization : public BlockDeserialization {
public:
    explicit InPlaceBlockDeserialization(const std::shared_ptr<qnbase::InPlaceSerializable>& target);
    InPlaceBlockDeserialization(const InPlaceBlockDeserialization& other) = default;
    InPlaceBlockDeserialization(InPlaceBlockDeserialization&& other) noexcept = default;
    InPlaceBlockDeserialization& operator=(const InPlaceBlockDeserialization& other) = default;
    InPlaceBlockDeserialization& operator=(InPlaceBlockDeserialization&& other) noexcept = default;
    ~InPlaceBlockDeserialization() override;

    void putBytes(const unsigned char* bytes, std::uint64_t size) override;
    // Nothing: the data is already in place.
    void done() override;

private:
    void fillBlocks(const unsigned char* bytes, std::uint64_t count);

    InPlaceSerDataHolder holder_;
    int32_t stage_ = 0;
    SerialByteVector pending_;
    int32_t paramCount_ = 0;
    int32_t blockIndex_ = 0;
    int32_t blockOffset_ = 0;
};
