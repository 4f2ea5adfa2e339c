// qnbase::Serializable, the serialization factories, qnbase::InPlaceSerializable and the stream
// operators for the system's types.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/any.hpp>

#include "array.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "serialstream.h"
#include "tvutil_export.h"
#include "ustring.h"

class InPlaceSerDataHolder;

namespace qnbase {

class Prop;
class SerialFactory;

// Base of every object written to native files, passed between libraries or handed to Java as
// bytes. An object names its class (getClassID), writes its fields (serializeRaw) and reads
// them back (deserializeRaw). Objects of a class not known in advance are made by the
// process-wide, ordered list of factories. The list is not locked: register factories during
// single-threaded initialisation; create may then run on several threads.
class TVUTIL_API Serializable {
public:
    // Format version of native files.
    static constexpr std::uint32_t QNB_MAJOR_VERSION = 0;
    static constexpr std::uint32_t QNB_MINOR_VERSION = 1;
    // Kind of an object record of a native file, stored as an int in its header; the writer
    // always stores RECORD_OBJECT.
    enum RecordType : int { RECORD_OBJECT = 1 };

    Serializable() = default;
    Serializable(const Serializable&) = default;
    Serializable& operator=(const Serializable&) = default;
    virtual ~Serializable();

    virtual void serializeRaw(OSerialStream& os, Prop& prop) const = 0;
    virtual void deserializeRaw(ISerialStream& is) = 0;
    virtual std::string getClassID() const = 0;
    // Throws "Not_yet_implemented" unless a class defines it.
    virtual std::uint64_t calculateCheckSum() const;
    // True when id equals getClassID() exactly.
    virtual bool isClassID(const std::string& id) const;

    // Writes the class identifier as a string, the comment "class", then serializeRaw(os, prop).
    void serialize(OSerialStream& os, Prop& prop) const;
    // Reads the class identifier; throws "Incompatible_version" when isClassID rejects it
    // (before any field is read), else deserializeRaw.
    void deserialize(ISerialStream& is);
    // A new, empty object of this class, made by the factories.
    std::shared_ptr<Serializable> createEmpty() const;

    // The object made by the first factory, in registration order, that knows classId (null
    // entries are passed over); throws "Unknown_class" with the class identifier as detail
    // when none does.
    static std::shared_ptr<Serializable> create(std::string classId, boost::any& arg);
    // create with an empty any.
    static std::shared_ptr<Serializable> createEmpty(std::string classId);
    // Reads a class identifier, makes the object (create) and lets it read its fields. A
    // failure while reading releases the object and propagates. Objects read this way inside
    // one another nest at most c_maxNesting deep on a thread; a deeper one throws
    // "Error_reading_file" with "Nesting_depth".
    static std::shared_ptr<Serializable> deserializePolymorphic(ISerialStream& is);
    static constexpr int c_maxNesting = 256;
    // Appends the factory to the list (a factory added twice is asked twice).
    static void addFactory(const std::shared_ptr<SerialFactory>& factory);
    // Makes the list hold exactly the given factory.
    static void resetFactory(const std::shared_ptr<SerialFactory>& factory);
    // Writes obj alone as a native file at path with the tag "obj1" (text or binary by the
    // path's extension, as qnbase::FileHandler::save); its keys are those of that save.
    static void saveTextFile(const std::shared_ptr<Serializable>& obj, const std::u16string& path);

private:
    static qnvec::Vector<std::shared_ptr<SerialFactory>> factories;
};

// Makes empty objects of the classes it knows. create returns null for an unknown class
// identifier; arg carries optional construction data whose type each factory defines.
class TVUTIL_API SerialFactory {
public:
    virtual std::shared_ptr<Serializable> create(std::string classId, boost::any& arg) = 0;
    virtual ~SerialFactory();
};

using StringPairVector = qnvec::Vector<std::pair<std::string, std::string>>;

// An object whose bulk data travels in place as raw memory blocks (see InPlaceSerDataHolder):
// it describes its shape by a list of ints and then names blocks of its own memory.
class TVUTIL_API InPlaceSerializable : public Serializable {
public:
    // Fills the given, empty vector with the object's parameters (its counts and sizes).
    virtual void createParameters(qnvec::Vector<int>& params) const = 0;
    // Registers each raw data block of the object with holder.addDataBlock, in a fixed order.
    virtual void createBlocks(InPlaceSerDataHolder& holder) = 0;
    // Sizes the storage from parameters made by createParameters, so that a following
    // createBlocks registers blocks of exactly the sender's lengths.
    virtual void initFromParameters(const qnvec::Vector<int>& params) = 0;

protected:
    // Registers the string's characters as one data block; nothing for an empty string.
    static void getBlockSerialization(std::string& s, InPlaceSerDataHolder& holder);
    // For each pair in order, the first and then the second string, each as above.
    static void getBlockSerialization(StringPairVector& pairs, InPlaceSerDataHolder& holder);
    // Appends the number of pairs, then the lengths of the first and second string of each.
    static void getBlockSerializationParameters(const StringPairVector& pairs, qnvec::Vector<int>& params);
    // Resizes pairs to params[index], then each pair's strings to the following parameters in
    // turn (new characters are zero), advancing index past every parameter read. A negative
    // count or length, or an index beyond params, throws "Error_reading_file" with
    // "Parameter_index" before anything is resized.
    static void initDataFromParameters(StringPairVector& pairs, const qnvec::Vector<int>& params, int& index);
};

} // namespace qnbase

// Stream operators. Each returns the stream given. Counted reads refuse a negative count with
// "Error_reading_file" (parameter "Count") and a count larger than what the stream can hold
// with "End_of_file_reached" ("File_block_size" = the bytes asked for) before anything is
// sized; where the stream cannot tell what remains, storage grows in chunks as data arrives.
// The scalar operators are inline, so that a value costs the stream's one virtual call.
inline OSerialStream& operator<<(OSerialStream& os, char value) {
    return os.write(value), os;
}
inline OSerialStream& operator<<(OSerialStream& os, unsigned char value) {
    return os.write(value), os;
}
inline OSerialStream& operator<<(OSerialStream& os, int value) {
    return os.write(value), os;
}
inline OSerialStream& operator<<(OSerialStream& os, unsigned value) {
    return os.write(std::uint32_t{value}), os;
}
inline OSerialStream& operator<<(OSerialStream& os, float value) {
    return os.write(value), os;
}
inline OSerialStream& operator<<(OSerialStream& os, double value) {
    return os.write(value), os;
}
inline OSerialStream& operator<<(OSerialStream& os, bool value) {
    return os.write(value), os;
}
// 64-bit integers, signed and unsigned, all through the signed 64-bit slot (8 bytes).
inline OSerialStream& operator<<(OSerialStream& os, long value) {
    return os.write(std::int64_t{value}), os;
}
inline OSerialStream& operator<<(OSerialStream& os, long long value) {
    return os.write(static_cast<std::int64_t>(value)), os;
}
inline OSerialStream& operator<<(OSerialStream& os, unsigned long value) {
    return os.write(static_cast<std::int64_t>(value)), os;
}
inline OSerialStream& operator<<(OSerialStream& os, unsigned long long value) {
    return os.write(static_cast<std::int64_t>(value)), os;
}
TVUTIL_API OSerialStream& operator<<(OSerialStream& os, const std::string& value);
// A literal is written as a string (not as the bool its pointer would convert to).
TVUTIL_API OSerialStream& operator<<(OSerialStream& os, const char* value);
// Real part, then imaginary part.
TVUTIL_API OSerialStream& operator<<(OSerialStream& os, const std::complex<double>& value);
TVUTIL_API OSerialStream& operator<<(OSerialStream& os, const qnvec::DVec2& value);
TVUTIL_API OSerialStream& operator<<(OSerialStream& os, const qnvec::DVec3& value);
// The size as unsigned, then the elements through the array write when not empty.
TVUTIL_API OSerialStream& operator<<(OSerialStream& os, const qnvec::Vector<int>& value);
TVUTIL_API OSerialStream& operator<<(OSerialStream& os, const qnvec::Vector<float>& value);
TVUTIL_API OSerialStream& operator<<(OSerialStream& os, const qnvec::Vector<double>& value);
// The code-unit count, then each UTF-16 code unit as an int.
TVUTIL_API OSerialStream& operator<<(OSerialStream& os, const qnbase::UString& value);
// serialize with a fresh, empty qnbase::Prop.
TVUTIL_API OSerialStream& operator<<(OSerialStream& os, const qnbase::Serializable& value);

inline ISerialStream& operator>>(ISerialStream& is, char& value) {
    return is.read(value), is;
}
inline ISerialStream& operator>>(ISerialStream& is, unsigned char& value) {
    return is.read(value), is;
}
inline ISerialStream& operator>>(ISerialStream& is, int& value) {
    return is.read(value), is;
}
inline ISerialStream& operator>>(ISerialStream& is, unsigned& value) {
    std::uint32_t v;
    is.read(v);
    value = v;
    return is;
}
inline ISerialStream& operator>>(ISerialStream& is, float& value) {
    return is.read(value), is;
}
inline ISerialStream& operator>>(ISerialStream& is, double& value) {
    return is.read(value), is;
}
inline ISerialStream& operator>>(ISerialStream& is, bool& value) {
    return is.read(value), is;
}
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, long& value);
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, long long& value);
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, unsigned long& value);
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, unsigned long long& value);
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, std::string& value);
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, std::complex<double>& value);
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, qnvec::DVec2& value);
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, qnvec::DVec3& value);
// The count as int, then the elements (a count of 0 gives an empty vector).
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, qnvec::Vector<int>& value);
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, qnvec::Vector<float>& value);
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, qnvec::Vector<double>& value);
// The count n, then 2n (3n) doubles: the coordinates of each point in turn.
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, qnvec::Vector<qnvec::DVec2>& value);
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, qnvec::Vector<qnvec::DVec3>& value);
// The count n, then n bool reads.
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, qnvec::Vector<bool>& value);
// The count n, then n values. The array is resized by its own rule (storage kept when the
// count is its size); a negative count leaves it empty and throws std::bad_alloc.
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, Array<double, 1>& value);
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, Array<std::complex<double>, 1>& value);
// The count, then that many ints, each cut to its low 16 bits; a count of 0 or less gives the
// empty string.
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, qnbase::UString& value);
// deserialize.
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, qnbase::Serializable& value);
// deserializePolymorphic, stored into the pointer.
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, std::shared_ptr<qnbase::Serializable>& value);
