// Sequential, random-access and in-place block transfer of serialized objects.
#include "blockserialization.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "exception.h"
#include "prop.h"

namespace {

// The size goes ahead of the image as one double of 8 bytes: BlockSerialization::init writes it
// and BlockDeserialization::putBytes reads it.
constexpr std::uint64_t c_headerSize = 8;
// Images are addressed by 32-bit offsets on the Java side.
constexpr std::uint64_t c_maxImageSize = static_cast<std::uint64_t>(std::numeric_limits<int32_t>::max());
// The most that an announced byte count reserves at once; larger images grow as they arrive.
constexpr std::uint64_t c_reserveBound = std::uint64_t{1} << 24;

// The storage of finished transfers, kept per thread for the next one, so that a large image
// is written into memory that is already mapped rather than into fresh pages that the system
// must fault in and clear: at most c_spareCount buffers of at most c_spareBytes of capacity in
// all; a buffer that does not fit is freed, the smallest spares first.
constexpr std::size_t c_spareCount = 4;
constexpr std::uint64_t c_spareBytes = std::uint64_t{128} << 20;

using qnserial::ByteBuffer;

// A buffer of this capacity or more holds an image far larger than the caches: the bytes
// written into it are read back only after the rest of the image, so they are stored past the
// cache, which also spares reading each line of the buffer before it is overwritten.
constexpr std::size_t c_streamingCapacity = std::size_t{4} << 20;
constexpr std::size_t c_streamingMinimum = 4096;

// count bytes appended to buffer, which has room for them.
void appendInRoom(ByteBuffer& buffer, const unsigned char* bytes, std::size_t count) {
    unsigned char* to = buffer.extend(count);
#if defined(__SSE2__)
    if (buffer.capacity() >= c_streamingCapacity && count >= c_streamingMinimum) {
        // Streaming stores need a destination aligned to 16 bytes, so the bytes before the next
        // boundary are copied plainly: an address 5 past a boundary gives 11, an aligned one 0.
        // The source may lie anywhere, hence the unaligned loads.
        const std::size_t head = (16 - reinterpret_cast<std::uintptr_t>(to) % 16) % 16;
        std::memcpy(to, bytes, head);
        std::size_t i = head;
        // With a head of 11 and a count of 4100, 63 rounds move 4032 bytes and stop at 4043; the
        // memcpy below takes the last 57.
        for (; i + 64 <= count; i += 64) {
            const auto* from = reinterpret_cast<const __m128i*>(bytes + i);
            const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1),
                          c = _mm_loadu_si128(from + 2), d = _mm_loadu_si128(from + 3);
            auto* out = reinterpret_cast<__m128i*>(to + i);
            _mm_stream_si128(out, a);
            _mm_stream_si128(out + 1, b);
            _mm_stream_si128(out + 2, c);
            _mm_stream_si128(out + 3, d);
        }
        std::memcpy(to + i, bytes + i, count - i);
        // Streaming stores are weakly ordered; the fence completes them before any later store,
        // such as one that hands the buffer to another thread.
        _mm_sfence();
        return;
    }
#endif
    // An empty run may come with a null pointer, which memcpy must not be given.
    if (count != 0)
        std::memcpy(to, bytes, count);
}

// Holds the calling thread's spares, so no lock is needed. bytes_ is the sum of the capacities in
// spare_; a buffer handed out no longer counts. A buffer taken on one thread and given back on
// another joins the second thread's spares.
class SpareBuffers {
public:
    // An empty buffer of capacity at least atLeast (the smallest such spare), or a new empty one.
    ByteBuffer take(std::uint64_t atLeast) {
        // The value spare_.size() stands for "none found". With spares of 8, 32 and 64 MiB, a
        // request for 16 MiB gets the one of 32. A new buffer has no storage yet, so the caller
        // must still reserve.
        std::size_t best = spare_.size();
        for (std::size_t i = 0; i < spare_.size(); ++i)
            if (spare_[i].capacity() >= atLeast && (best == spare_.size() || spare_[i].capacity() < spare_[best].capacity()))
                best = i;
        return best == spare_.size() ? ByteBuffer() : remove(best);
    }
    // The largest spare, emptied, or a new empty buffer.
    ByteBuffer takeLargest() {
        if (spare_.empty())
            return {};
        std::size_t best = 0;
        for (std::size_t i = 1; i < spare_.size(); ++i)
            if (spare_[i].capacity() > spare_[best].capacity())
                best = i;
        return remove(best);
    }
    // Keeps the buffer's storage (buffer is left empty) while the bounds allow.
    void give(ByteBuffer& buffer) noexcept {
        // The storage moves into a local first, so every early return below frees it.
        ByteBuffer held;
        held.swap(buffer);
        const std::uint64_t capacity = held.capacity();
        if (capacity == 0 || capacity > c_spareBytes)
            return;
        // With spares of 20, 40 and 60 MiB, a buffer of 30 MiB pushes out the 20 (130 is still
        // over 128) and then the 40, which leaves 90 in all. The loop ends at the latest with no
        // spares, since capacity alone is within the bound.
        while (!spare_.empty() && (spare_.size() >= c_spareCount || bytes_ + capacity > c_spareBytes))
            remove(smallest());
        if (spare_.size() == spare_.capacity())
            return; // no allocation here: keeping the buffer is only worth it for free
        bytes_ += capacity;
        spare_.push_back(std::move(held));
    }

private:
    std::size_t smallest() const {
        std::size_t k = 0;
        for (std::size_t i = 1; i < spare_.size(); ++i)
            if (spare_[i].capacity() < spare_[k].capacity())
                k = i;
        return k;
    }
    // The last spare fills the gap, so the order of spares is not kept. The size is read off
    // bytes_ before the buffer leaves; clear drops the contents while the capacity stays for the
    // next user.
    ByteBuffer remove(std::size_t i) {
        ByteBuffer out;
        out.swap(spare_[i]);
        spare_[i].swap(spare_.back());
        spare_.pop_back();
        bytes_ -= out.capacity();
        out.clear();
        return out;
    }

    std::vector<ByteBuffer> spare_;
    std::uint64_t bytes_ = 0;

public:
    // Room for all spares is set aside here, so that push_back in give, which is noexcept, need
    // not allocate.
    SpareBuffers() { spare_.reserve(c_spareCount); }
};

SpareBuffers& spareBuffers() {
    thread_local SpareBuffers spares;
    return spares;
}

void serializeImage(const qnbase::Serializable& object, SerialByteVector& image) {
    image.clear();
    OSerialBinaryMemoryStream os(image);
    qnbase::Prop prop;
    object.serialize(os, prop);
    // The size is known only once the object has been written. An image over the limit is freed
    // before the throw, so its owner does not go on holding it; the size is saved first because
    // the swap empties the image.
    if (image.size() > c_maxImageSize) {
        const std::uint64_t size = image.size();
        SerialByteVector().swap(image);
        QN_THROW("Serialized_object_too_large", "Size", size);
    }
}

// Appends every written byte to a ByteBuffer, as OSerialBinaryMemoryStream appends them to a
// vector: the same bytes, but each copied once into room that was not zeroed first.
class ImageStream : public OSerialBinaryStream {
public:
    explicit ImageStream(ByteBuffer& bytes) : bytes_(&bytes) {}
    using OSerialBinaryStream::write;
    void write(double value) override { append(value); }
    void write(float value) override { append(value); }
    // The conversion keeps the four bytes: 3000000000 becomes -1294967296, which has the same bit
    // pattern.
    void write(std::uint32_t value) override { append(static_cast<int>(value)); }
    void write(std::int64_t value) override { append(value); }
    void write(int value) override { append(value); }
    void write(unsigned char value) override { append(value); }
    void write(char value) override { append(value); }
    void write(bool value) override { append(static_cast<unsigned char>(value ? 1 : 0)); }
    void writeBytes(const unsigned char* bytes, std::uint64_t count) override {
        // appendInRoom does not grow the buffer, so the room must be made first.
        bytes_->makeRoom(count);
        appendInRoom(*bytes_, bytes, count);
    }

private:
    template <class T> void append(T value) {
        // Most values fit and are copied at a fixed size; append is left to grow the buffer when
        // one does not.
        if (bytes_->capacity() - bytes_->size() >= sizeof(T)) [[likely]]
            std::memcpy(bytes_->extend(sizeof(T)), &value, sizeof(T));
        else
            bytes_->append(&value, sizeof(T));
    }

    ByteBuffer* bytes_;
};

void serializeImage(const qnbase::Serializable& object, ByteBuffer& image) {
    image.clear();
    ImageStream os(image);
    qnbase::Prop prop;
    object.serialize(os, prop);
    if (image.size() > c_maxImageSize) {
        const std::uint64_t size = image.size();
        ByteBuffer().swap(image);
        QN_THROW("Serialized_object_too_large", "Size", size);
    }
}

// The announced byte count as a number of bytes: 0 for a count that is not a finite
// non-negative number, at most c_maxImageSize otherwise.
std::uint64_t announcedBytes(double announced) {
    // The negated comparison also catches NaN, for which every comparison is false. So -1, NaN and
    // infinity give 0, 1000.9 gives 1000 and 3e9 gives 2147483647.
    if (!(announced >= 0) || !std::isfinite(announced))
        return 0;
    // The limit is applied before the cast, because converting a double beyond the integer's range
    // is undefined.
    if (announced >= static_cast<double>(c_maxImageSize))
        return c_maxImageSize;
    return static_cast<std::uint64_t>(announced);
}

// Reads an image held in consecutive chunks as ISerialBinaryMemoryStream reads one vector:
// the same bytes, the same failures, the position kept where a read fails.
class ChunkedImageStream : public ISerialBinaryStream {
public:
    // The chunks are only pointed to: they must outlive the stream and stay unchanged, and size
    // must be the sum of their sizes, since the reads rely on remaining_ alone to stay inside
    // them.
    ChunkedImageStream(const std::vector<ByteBuffer>& chunks, std::uint64_t size)
        : chunks_(&chunks), remaining_(size) {}
    using ISerialBinaryStream::read;
    void read(double& value) override { take(value); }
    void read(float& value) override { take(value); }
    void read(std::uint32_t& value) override { take(value); }
    void read(std::int64_t& value) override { take(value); }
    void read(int& value) override { take(value); }
    void read(unsigned char& value) override { take(value); }
    void read(char& value) override { take(value); }
    void read(bool& value) override {
        unsigned char byte;
        take(byte);
        value = byte != 0;
    }
    void getBytes(unsigned char* bytes, std::uint64_t count) override {
        // Checking the whole count before copying means that a failed read consumes nothing, and
        // that the loop below cannot run past the last chunk.
        if (count > remaining_)
            QN_THROW("End_of_file_reached", "File_block_size", count);
        remaining_ -= count;
        while (count > 0) {
            const ByteBuffer& chunk = (*chunks_)[chunk_];
            const std::uint64_t n = std::min<std::uint64_t>(count, chunk.size() - offset_);
            std::memcpy(bytes, chunk.data() + offset_, n);
            bytes += n;
            count -= n;
            offset_ += n;
            // Moving on as soon as a chunk is used up keeps offset_ inside the current chunk; an
            // empty chunk is stepped over the same way.
            if (offset_ == chunk.size()) {
                ++chunk_;
                offset_ = 0;
            }
        }
    }
    std::uint64_t remainingBound() const override { return remaining_; }

private:
    template <class T> void take(T& value) {
        // The comparison is strict so that this path never ends on a chunk's last byte, where
        // chunk_ would have to advance. At offset 4088 of a chunk of 4096, an int is read here,
        // while a double, which takes the last 8 bytes, goes through getBytes.
        if (chunk_ < chunks_->size() && (*chunks_)[chunk_].size() - offset_ > sizeof(T)) [[likely]] {
            std::memcpy(&value, (*chunks_)[chunk_].data() + offset_, sizeof(T));
            offset_ += sizeof(T);
            remaining_ -= sizeof(T);
            return;
        }
        // A value may lie across two chunks; getBytes joins its parts in raw.
        unsigned char raw[sizeof(T)];
        getBytes(raw, sizeof(T));
        std::memcpy(&value, raw, sizeof(T));
    }

    const std::vector<ByteBuffer>* chunks_;
    std::uint64_t remaining_;
    std::size_t chunk_ = 0;
    std::uint64_t offset_ = 0;
};

} // namespace

InPlaceSerDataHolder::InPlaceSerDataHolder(const std::shared_ptr<qnbase::InPlaceSerializable>& object)
    : object_(object) {}

// Only the address is kept, so the memory must neither move nor be freed until the transfer is
// over. Empty blocks are left out.
void InPlaceSerDataHolder::addDataBlock(int length, void* address) {
    if (length > 0)
        blocks_.emplace_back(length, address);
}

namespace qnbase {

// The block covers the string at its present length, so a string to be filled must have been sized
// beforehand. The limit also makes the length fit the int of addDataBlock.
void InPlaceSerializable::getBlockSerialization(std::string& s, InPlaceSerDataHolder& holder) {
    if (s.empty())
        return;
    if (s.size() > c_maxImageSize)
        QN_THROW("Serialized_object_too_large", "Size", s.size());
    holder.addDataBlock(static_cast<int>(s.size()), s.data());
}

void InPlaceSerializable::getBlockSerialization(StringPairVector& pairs, InPlaceSerDataHolder& holder) {
    // The references matter: blocks must point into the caller's strings, not into copies that end
    // with the loop.
    for (auto& [first, second] : pairs) {
        getBlockSerialization(first, holder);
        getBlockSerialization(second, holder);
    }
}

} // namespace qnbase

BlockSerialization::BlockSerialization(const std::shared_ptr<qnbase::Serializable>& object)
    : object_(object) {}

BlockSerialization::~BlockSerialization() { spareBuffers().give(image_); }

// Must run before the first block is asked for. Calling it again serializes the object anew and
// restarts the transfer from the header.
void BlockSerialization::init() {
    headerSent_ = false;
    position_ = 0;
    std::memset(header_, 0, sizeof header_);
    // The image's size is not known yet, so the largest spare is the best guess; on a repeated
    // init the buffer already held is used again.
    if (image_.capacity() == 0)
        image_ = spareBuffers().takeLargest();
    serializeImage(*object_, image_);
    SerialByteVector count;
    OSerialBinaryMemoryStream os(count);
    os.write(static_cast<double>(image_.size()));
    std::memcpy(header_, count.data(), c_headerSize);
}

// The pieces point into header_ and image_ and hold until the next init or the end of this object.
// For an image of 100 bytes and a maxSize of 64, the calls give 8 + 56 bytes, then 44, then an
// empty block, which marks the end.
BlockPieces BlockSerialization::nextBlock(int maxSize) {
    const std::uint64_t header = headerSent_ ? 0 : c_headerSize;
    const std::uint64_t room = maxSize < 0 ? 0 : static_cast<std::uint64_t>(maxSize);
    // The header is never split: while it is due, a block must have room for 8 bytes, and exactly
    // 8 brings the header alone. Afterwards a size of 0 or less just gives an empty block.
    if (room < header)
        QN_THROW("Invalid_block_data", "Block_size", maxSize);
    const std::uint64_t end = std::min<std::uint64_t>(image_.size(), position_ + room - header);
    BlockPieces block;
    if (!headerSent_) {
        block.first = std::span<const char>(header_, c_headerSize);
        headerSent_ = true;
    }
    if (end > position_)
        block.second = std::span<const char>(reinterpret_cast<const char*>(image_.data()) + position_,
                                             static_cast<std::size_t>(end - position_));
    position_ = end;
    return block;
}

void BlockSerialization::getBlock(int maxSize, BlockOutVector& out) {
    const BlockPieces block = nextBlock(maxSize);
    out.resize(block.size());
    if (!block.first.empty())
        std::memcpy(out.data(), block.first.data(), block.first.size());
    if (!block.second.empty())
        std::memcpy(out.data() + block.first.size(), block.second.data(), block.second.size());
}

BlockDeserialization::BlockDeserialization(const std::shared_ptr<qnbase::Serializable>& target)
    : target_(target) {}

BlockDeserialization::~BlockDeserialization() {
    for (ByteBuffer& chunk : chunks_)
        spareBuffers().give(chunk);
}

void BlockDeserialization::putBlock(const SerialByteVector& block) { putBytes(block.data(), block.size()); }

// The first call must bring the whole header; what follows it, and all of every later call, is
// image. Both checks run on locals before any member changes, so a rejected block leaves the state
// as it was.
void BlockDeserialization::putBytes(const unsigned char* bytes, std::uint64_t size) {
    std::uint64_t skip = 0;
    std::uint64_t announced = announced_;
    if (!headerReceived_) {
        if (size < c_headerSize)
            QN_THROW("Invalid_block_data", "Block_size", size);
        const SerialByteVector head(bytes, bytes + c_headerSize);
        ISerialBinaryMemoryStream is(head);
        double count = 0;
        is.read(count);
        announced = announcedBytes(count);
        skip = c_headerSize;
    }
    const std::uint64_t arriving = size - skip;
    if (size_ + arriving > c_maxImageSize)
        QN_THROW("Invalid_block_data", "Image_size", static_cast<std::uint64_t>(size_ + arriving));
    if (!headerReceived_) {
        announced_ = announced;
        headerReceived_ = true;
        const std::uint64_t reservation = std::min(announced, c_reserveBound);
        if (reservation > 0) {
            // The reservation is bounded because the announced count is only the sender's word:
            // 100 MiB announced reserves 16 MiB here, and append adds the rest as it comes.
            // reserve must follow take, which may return a buffer without storage.
            chunks_.push_back(spareBuffers().take(reservation));
            chunks_.back().reserve(reservation);
        }
    }
    append(bytes + skip, arriving);
}

void BlockDeserialization::append(const unsigned char* bytes, std::uint64_t count) {
    // Counting the arriving bytes first makes size_ - count the number already stored, and this
    // stays true in each round as count shrinks.
    size_ += count;
    while (count > 0) {
        if (chunks_.empty() || chunks_.back().size() == chunks_.back().capacity()) {
            // A new chunk as large as everything before it, but not past the announced size
            // while that covers what arrives, and never smaller than what arrives.
            std::uint64_t room = std::max<std::uint64_t>(size_ - count, 4096);
            const std::uint64_t held = size_ - count;
            // Since announced_ is at least size_ here, the subtraction cannot wrap.
            if (announced_ >= size_)
                room = std::min(room, announced_ - held);
            // Chunks are added rather than enlarged, so stored bytes never move. With 100 MiB
            // announced and a full first chunk of 16 MiB, small blocks lead to chunks of 16, 32
            // and then 36 MiB, the last cut to what is still due; a larger spare is filled to its
            // own capacity.
            chunks_.push_back(spareBuffers().take(std::max(room, count)));
            chunks_.back().reserve(std::max(room, count));
        }
        ByteBuffer& chunk = chunks_.back();
        const std::uint64_t n = std::min<std::uint64_t>(count, chunk.capacity() - chunk.size());
        appendInRoom(chunk, bytes, n);
        bytes += n;
        count -= n;
    }
}

void BlockDeserialization::done() {
    // The target reads straight across the chunks, without a joined copy. If it asks for more than
    // arrived, getBytes throws "End_of_file_reached".
    ChunkedImageStream is(chunks_, size_);
    target_->deserialize(is);
}

// The image is taken once, here; later changes of the object do not show in getBlock, which may be
// called in any order.
Serialization::Serialization(const std::shared_ptr<qnbase::Serializable>& object) {
    serializeImage(*object, image_);
}

void Serialization::getBlock(int offset, int length, BlockOutVector& out) const {
    if (length < 0)
        throw std::length_error("Serialization::getBlock: negative length");
    const std::int64_t size = static_cast<std::int64_t>(image_.size());
    const std::int64_t start = std::clamp<std::int64_t>(offset, 0, size);
    // The sum is formed in 64 bits, so a large offset plus length cannot overflow. For an image of
    // 100 bytes, offset 90 with length 20 gives the last 10 bytes, and offset 200 gives none.
    const std::int64_t end = std::clamp<std::int64_t>(static_cast<std::int64_t>(offset) + length, 0, size);
    out.resize(static_cast<std::size_t>(end - start));
    if (end > start)
        std::memcpy(out.data(), image_.data() + start, static_cast<std::size_t>(end - start));
}

Deserialization::Deserialization(int size) {
    if (size < 0)
        throw std::length_error("Deserialization: negative size");
    // The full size is set and zeroed at once, so blocks may arrive in any order and bytes that no
    // block covers read as 0.
    buffer_.assign(static_cast<std::size_t>(size), 0);
}

void Deserialization::setBlock(int offset, const SerialByteVector& bytes) {
    const std::uint64_t size = buffer_.size();
    const std::uint64_t start =
        offset < 0 ? 0 : std::min<std::uint64_t>(static_cast<std::uint64_t>(offset), size);
    // A block is cut at the end of the buffer: 5 bytes at offset 8 of a buffer of 10 store only 2.
    const std::uint64_t count = std::min<std::uint64_t>(bytes.size(), size - start);
    if (count > 0)
        std::memcpy(buffer_.data() + start, bytes.data(), count);
}

std::shared_ptr<qnbase::Serializable> Deserialization::getSerializable() const {
    ISerialBinaryMemoryStream is(buffer_);
    return qnbase::Serializable::deserializePolymorphic(is);
}

InPlaceBlockSerialization::InPlaceBlockSerialization(
    const std::shared_ptr<qnbase::InPlaceSerializable>& object)
    : BlockSerialization(object), holder_(object) {}

InPlaceBlockSerialization::~InPlaceBlockSerialization() = default;

void InPlaceBlockSerialization::addIntBlock(const qnvec::Vector<int>& values) {
    // At most 536870911 values pass, so that their byte length fits an int.
    if (values.size() > c_maxImageSize / sizeof(int))
        QN_THROW("Serialized_object_too_large", "Size", values.size() * sizeof(int));
    // init passes a temporary and a local vector, while the holder keeps bare addresses; the copy
    // in ownedBlocks_ keeps the values alive until the next init.
    auto owned = std::make_shared<qnvec::Vector<int>>(values);
    ownedBlocks_.push_back(owned);
    holder_.addDataBlock(static_cast<int>(owned->size() * sizeof(int)),
                         owned->empty() ? nullptr : owned->data());
}

void InPlaceBlockSerialization::init() {
    qnvec::Vector<int> params;
    holder_.object_->createParameters(params);
    // Old block addresses are dropped together with the copies they point to, so that a repeated
    // init starts afresh.
    holder_.blocks_.clear();
    ownedBlocks_.clear();
    blockIndex_ = 0;
    blockOffset_ = 0;
    // The stream is the parameter count, the parameters, then the object's own blocks, the order
    // in which InPlaceBlockDeserialization::putBytes takes it apart. Three parameters give blocks
    // of 4 and 12 bytes before the data; with none, only the count precedes it.
    addIntBlock(qnvec::Vector<int>{static_cast<int>(params.size())});
    addIntBlock(params);
    holder_.object_->createBlocks(holder_);
}

void InPlaceBlockSerialization::getBlock(int maxSize, BlockOutVector& out) {
    if (maxSize < 0)
        throw std::length_error("InPlaceBlockSerialization::getBlock: negative size");
    out.resize(static_cast<std::size_t>(maxSize));
    std::size_t copied = 0;
    const auto& blocks = holder_.blocks_;
    // Blocks are joined and cut freely to fill out. With blocks of 4, 12 and 100 bytes and a
    // maxSize of 10, the first call takes 4 + 6 and the second 6 + 4; blockOffset_ remembers where
    // a cut block goes on. After the last block the result is empty.
    while (copied < out.size() && static_cast<std::size_t>(blockIndex_) < blocks.size()) {
        const auto& [length, address] = blocks[static_cast<std::size_t>(blockIndex_)];
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(length - blockOffset_), out.size() - copied);
        std::memcpy(out.data() + copied, static_cast<const char*>(address) + blockOffset_, n);
        copied += n;
        blockOffset_ += static_cast<int32_t>(n);
        if (blockOffset_ == length) {
            ++blockIndex_;
            blockOffset_ = 0;
        }
    }
    out.resize(copied);
}

BlockPieces InPlaceBlockSerialization::nextBlock(int maxSize) {
    // The data is copied into block_, so the returned piece holds only until the next call.
    getBlock(maxSize, block_);
    return BlockPieces{std::span<const char>(block_.data(), block_.size()), {}};
}

InPlaceBlockDeserialization::InPlaceBlockDeserialization(
    const std::shared_ptr<qnbase::InPlaceSerializable>& target)
    : BlockDeserialization(target), holder_(target) {}

InPlaceBlockDeserialization::~InPlaceBlockDeserialization() = default;

// stage_ is 0 while the count is awaited, 1 while the parameters are, and 2 once bytes go straight
// into the target. The sender cuts blocks without regard to these borders, so pending_ collects
// bytes until a stage has all it needs.
void InPlaceBlockDeserialization::putBytes(const unsigned char* bytes, std::uint64_t size) {
    if (stage_ == 2) {
        fillBlocks(bytes, size);
        return;
    }
    pending_.insert(pending_.end(), bytes, bytes + size);
    if (stage_ == 0) {
        if (pending_.size() < sizeof(int32_t))
            return;
        int32_t count = 0;
        std::memcpy(&count, pending_.data(), sizeof count);
        // The bound is checked before the count is used as a size, which keeps paramBytes within
        // c_maxImageSize.
        if (count < 0 || static_cast<std::uint64_t>(count) > c_maxImageSize / sizeof(int32_t)) {
            pending_.clear();
            QN_THROW("Invalid_block_data", "Parameter_count", count);
        }
        pending_.erase(pending_.begin(), pending_.begin() + sizeof(int32_t));
        paramCount_ = count;
        stage_ = 1;
    }
    const std::size_t paramBytes = static_cast<std::size_t>(paramCount_) * sizeof(int32_t);
    // The count is already stored and removed from pending_, so the next call goes on in stage 1.
    if (pending_.size() < paramBytes)
        return;
    qnvec::Vector<int> params(static_cast<std::size_t>(paramCount_));
    if (paramBytes > 0)
        std::memcpy(params.data(), pending_.data(), paramBytes);
    // The parameters must be applied before createBlocks lists the target's memory. The lengths of
    // these blocks are not sent, so the list must match the sender's in order and length.
    holder_.object_->initFromParameters(params);
    holder_.blocks_.clear();
    holder_.object_->createBlocks(holder_);
    stage_ = 2;
    blockIndex_ = 0;
    blockOffset_ = 0;
    // The same call may bring data after the parameters; it is set aside before pending_, not
    // needed any more, gives up its storage.
    SerialByteVector rest(pending_.begin() + static_cast<std::ptrdiff_t>(paramBytes), pending_.end());
    SerialByteVector().swap(pending_);
    fillBlocks(rest.data(), rest.size());
}

void InPlaceBlockDeserialization::fillBlocks(const unsigned char* bytes, std::uint64_t count) {
    const auto& blocks = holder_.blocks_;
    std::uint64_t room = 0;
    // The free room is summed before anything is written, so a surplus throws with the target
    // untouched by this call. With blocks of 10 and 20 bytes, 4 of them filled, room is 26, and 30
    // arriving bytes report a surplus of 4. The check also keeps blockIndex_ in range in the loop
    // below.
    for (std::size_t i = static_cast<std::size_t>(blockIndex_); i < blocks.size(); ++i)
        room += blocks[i].first;
    room -= static_cast<std::uint64_t>(blockOffset_);
    if (count > room)
        QN_THROW("Invalid_block_data", "Surplus_bytes", count - room);
    std::uint64_t done = 0;
    while (done < count) {
        const auto& [length, address] = blocks[static_cast<std::size_t>(blockIndex_)];
        const std::uint64_t n =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(length - blockOffset_), count - done);
        std::memcpy(static_cast<char*>(address) + blockOffset_, bytes + done, n);
        done += n;
        blockOffset_ += static_cast<int32_t>(n);
        if (blockOffset_ == length) {
            ++blockIndex_;
            blockOffset_ = 0;
        }
    }
}

// Nothing is left to do: fillBlocks has already written the bytes into the target's own memory,
// and there is no image to read.
void InPlaceBlockDeserialization::done() {}
