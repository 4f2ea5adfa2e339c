// qnbase::Serializable with its factory list, the string helpers of qnbase::InPlaceSerializable
// and the stream operators.
#include "serializable.h"

#include <algorithm>

#include "prop.h"

namespace qnbase {

qnvec::Vector<std::shared_ptr<SerialFactory>> Serializable::factories;

Serializable::~Serializable() = default;

std::uint64_t Serializable::calculateCheckSum() const {
    QN_THROW("Not_yet_implemented");
}

bool Serializable::isClassID(const std::string& id) const {
    return id == getClassID();
}

void Serializable::serialize(OSerialStream& os, Prop& prop) const {
    os.write(getClassID());
    os.addComment("class");
    serializeRaw(os, prop);
}

void Serializable::deserialize(ISerialStream& is) {
    std::string id;
    is.read(id);
    if (!isClassID(id))
        QN_THROW("Incompatible_version");
    deserializeRaw(is);
}

std::shared_ptr<Serializable> Serializable::createEmpty() const {
    return createEmpty(getClassID());
}

std::shared_ptr<Serializable> Serializable::create(std::string classId, boost::any& arg) {
    for (const auto& factory : factories) {
        if (!factory)
            continue;
        if (auto made = factory->create(classId, arg))
            return made;
    }
    QN_THROW("Unknown_class", classId);
}

std::shared_ptr<Serializable> Serializable::createEmpty(std::string classId) {
    boost::any none;
    return create(std::move(classId), none);
}

namespace {

// Objects read polymorphically inside one another, per thread.
thread_local int t_nesting = 0;

struct NestingLevel {
    NestingLevel() {
        if (t_nesting >= Serializable::c_maxNesting)
            QN_THROW("Error_reading_file", "Nesting_depth", Serializable::c_maxNesting);
        ++t_nesting;
    }
    ~NestingLevel() { --t_nesting; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

} // namespace

std::shared_ptr<Serializable> Serializable::deserializePolymorphic(ISerialStream& is) {
    NestingLevel level;
    std::string id;
    is.read(id);
    std::shared_ptr<Serializable> object = createEmpty(id);
    object->deserializeRaw(is);
    return object;
}

void Serializable::addFactory(const std::shared_ptr<SerialFactory>& factory) {
    factories.push_back(factory);
}

void Serializable::resetFactory(const std::shared_ptr<SerialFactory>& factory) {
    factories.resize(1);
    factories[0] = factory;
}

SerialFactory::~SerialFactory() = default;

void InPlaceSerializable::getBlockSerializationParameters(const StringPairVector& pairs,
                                                          qnvec::Vector<int>& params) {
    params.push_back(static_cast<int>(pairs.size()));
    for (const auto& [first, second] : pairs) {
        params.push_back(static_cast<int>(first.size()));
        params.push_back(static_cast<int>(second.size()));
    }
}

void InPlaceSerializable::initDataFromParameters(StringPairVector& pairs, const qnvec::Vector<int>& params,
                                                 int& index) {
    auto at = [&params](std::int64_t i) {
        if (i < 0 || i >= static_cast<std::int64_t>(params.size()) || params[static_cast<std::size_t>(i)] < 0)
            QN_THROW("Error_reading_file", "Parameter_index", i);
        return params[static_cast<std::size_t>(i)];
    };
    std::int64_t n = at(index);
    // Every pair takes two parameters: check them all before anything is resized.
    if (2 * n > static_cast<std::int64_t>(params.size()) - index - 1)
        QN_THROW("Error_reading_file", "Parameter_index", static_cast<std::int64_t>(params.size()));
    for (std::int64_t k = 1; k <= 2 * n; ++k)
        at(index + k);
    pairs.resize(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k) {
        pairs[static_cast<std::size_t>(k)].first.resize(static_cast<std::size_t>(params[index + 1 + 2 * k]));
        pairs[static_cast<std::size_t>(k)].second.resize(static_cast<std::size_t>(params[index + 2 + 2 * k]));
    }
    index += static_cast<int>(1 + 2 * n);
}

} // namespace qnbase

namespace {

// Reads a count of elements of bytesPerElement bytes each: negative fails with
// "Error_reading_file", and so does, with "End_of_file_reached", a count whose elements cannot
// fit in what the stream can still hold.
qnserial::CountRead readCount(ISerialStream& is, std::uint64_t bytesPerElement) {
    const qnserial::CountRead c = qnserial::readCheckedCount(is, bytesPerElement);
    if (c.status == qnserial::CountStatus::negative)
        QN_THROW("Error_reading_file", "Count", c.count);
    if (c.status == qnserial::CountStatus::tooLarge)
        QN_THROW("End_of_file_reached", "File_block_size", c.bytes);
    return c;
}

// Reads c.count elements of T, `scalars` values of S each, through the stream's array read.
template <class T, class S, class Vec> void readElements(ISerialStream& is, Vec& v, const qnserial::CountRead& c) {
    static_assert(sizeof(T) % sizeof(S) == 0);
    constexpr int scalars = static_cast<int>(sizeof(T) / sizeof(S));
    if (c.status == qnserial::CountStatus::ok && c.bounded && v.empty() && c.count > qnserial::c_countChunk) {
        // Sized once, filled a chunk at a time, so that the zeros resize writes and the values
        // read over them meet in the cache instead of crossing memory twice.
        v.reserve(static_cast<std::size_t>(c.count));
        for (std::int64_t done = 0; done < c.count;) {
            const std::int64_t k = std::min<std::int64_t>(c.count - done, qnserial::c_countChunk);
            v.resize(static_cast<std::size_t>(done + k));
            is.read(reinterpret_cast<S*>(v.data() + done), static_cast<int>(k) * scalars);
            done += k;
        }
        return;
    }
    qnserial::readCounted(v, c, [&](std::size_t first, int n) {
        is.read(reinterpret_cast<S*>(v.data() + first), n * scalars);
    });
}

template <class T> void readVector(ISerialStream& is, qnvec::Vector<T>& v) {
    readElements<T, T>(is, v, readCount(is, sizeof(T)));
}

// A negative count sizes the array as Array::resize does; the rest as a vector's count.
template <class T> void readArray(ISerialStream& is, Array<T, 1>& a) {
    const qnserial::CountRead c = qnserial::readCheckedCount(is, sizeof(T));
    if (c.status == qnserial::CountStatus::negative) {
        a.resize(c.count);
        return;
    }
    if (c.status == qnserial::CountStatus::tooLarge)
        QN_THROW("End_of_file_reached", "File_block_size", c.bytes);
    if (c.bounded) {
        a.resize(c.count);
        if (c.count > 0)
            is.read(a.data(), c.count);
        return;
    }
    // An array cannot grow keeping its elements: the elements are staged as they arrive.
    qnvec::Vector<T> staged;
    readElements<T, T>(is, staged, c);
    a.resize(c.count);
    if (c.count > 0)
        std::copy(staged.begin(), staged.end(), a.data());
}

} // namespace

OSerialStream& operator<<(OSerialStream& os, const std::string& value) {
    return os.write(value), os;
}
OSerialStream& operator<<(OSerialStream& os, const char* value) {
    return os.write(std::string(value)), os;
}

OSerialStream& operator<<(OSerialStream& os, const std::complex<double>& value) {
    os.write(value.real());
    os.write(value.imag());
    return os;
}

OSerialStream& operator<<(OSerialStream& os, const qnvec::DVec2& value) {
    os.write(value.x);
    os.write(value.y);
    return os;
}

OSerialStream& operator<<(OSerialStream& os, const qnvec::DVec3& value) {
    os.write(value.x);
    os.write(value.y);
    os.write(value.z);
    return os;
}

namespace {

template <class T> void writeVector(OSerialStream& os, const qnvec::Vector<T>& v) {
    os.write(static_cast<std::uint32_t>(v.size()));
    if (!v.empty())
        os.write(v.data(), static_cast<std::uint64_t>(v.size()));
}

} // namespace

OSerialStream& operator<<(OSerialStream& os, const qnvec::Vector<int>& value) {
    return writeVector(os, value), os;
}
OSerialStream& operator<<(OSerialStream& os, const qnvec::Vector<float>& value) {
    return writeVector(os, value), os;
}
OSerialStream& operator<<(OSerialStream& os, const qnvec::Vector<double>& value) {
    return writeVector(os, value), os;
}

OSerialStream& operator<<(OSerialStream& os, const qnbase::UString& value) {
    int n = value.getNoOfCodeUnits();
    os.write(n);
    const char16_t* units = value.utf16Str();
    for (int k = 0; k < n; ++k)
        os.write(static_cast<int>(units[k]));
    return os;
}

OSerialStream& operator<<(OSerialStream& os, const qnbase::Serializable& value) {
    qnbase::Prop prop;
    value.serialize(os, prop);
    return os;
}


namespace {

template <class I> ISerialStream& read64(ISerialStream& is, I& value) {
    std::int64_t v;
    is.read(v);
    value = static_cast<I>(v);
    return is;
}

} // namespace

ISerialStream& operator>>(ISerialStream& is, long& value) {
    return read64(is, value);
}
ISerialStream& operator>>(ISerialStream& is, long long& value) {
    return read64(is, value);
}
ISerialStream& operator>>(ISerialStream& is, unsigned long& value) {
    return read64(is, value);
}
ISerialStream& operator>>(ISerialStream& is, unsigned long long& value) {
    return read64(is, value);
}
ISerialStream& operator>>(ISerialStream& is, std::string& value) {
    return is.read(value), is;
}

ISerialStream& operator>>(ISerialStream& is, std::complex<double>& value) {
    double re;
    double im;
    is.read(re);
    is.read(im);
    value = std::complex<double>(re, im);
    return is;
}

ISerialStream& operator>>(ISerialStream& is, qnvec::DVec2& value) {
    is.read(value.x);
    is.read(value.y);
    return is;
}

ISerialStream& operator>>(ISerialStream& is, qnvec::DVec3& value) {
    is.read(value.x);
    is.read(value.y);
    is.read(value.z);
    return is;
}

ISerialStream& operator>>(ISerialStream& is, qnvec::Vector<int>& value) {
    return readVector(is, value), is;
}
ISerialStream& operator>>(ISerialStream& is, qnvec::Vector<float>& value) {
    return readVector(is, value), is;
}
ISerialStream& operator>>(ISerialStream& is, qnvec::Vector<double>& value) {
    return readVector(is, value), is;
}

ISerialStream& operator>>(ISerialStream& is, qnvec::Vector<qnvec::DVec2>& value) {
    static_assert(sizeof(qnvec::DVec2) == 2 * sizeof(double));
    readElements<qnvec::DVec2, double>(is, value, readCount(is, sizeof(qnvec::DVec2)));
    return is;
}

ISerialStream& operator>>(ISerialStream& is, qnvec::Vector<qnvec::DVec3>& value) {
    static_assert(sizeof(qnvec::DVec3) == 3 * sizeof(double));
    readElements<qnvec::DVec3, double>(is, value, readCount(is, sizeof(qnvec::DVec3)));
    return is;
}

ISerialStream& operator>>(ISerialStream& is, qnvec::Vector<bool>& value) {
    qnserial::readCounted(value, readCount(is, 1), [&](std::size_t first, int n) {
        for (int k = 0; k < n; ++k) {
            bool b;
            is.read(b);
            value[first + static_cast<std::size_t>(k)] = b;
        }
    });
    return is;
}

ISerialStream& operator>>(ISerialStream& is, Array<double, 1>& value) {
    readArray(is, value);
    return is;
}

ISerialStream& operator>>(ISerialStream& is, Array<std::complex<double>, 1>& value) {
    readArray(is, value);
    return is;
}

ISerialStream& operator>>(ISerialStream& is, qnbase::UString& value) {
    // A negative length reads as the empty string.
    const qnserial::CountRead c = qnserial::readCheckedCount(is, sizeof(int));
    value.clear();
    if (c.status == qnserial::CountStatus::negative || c.count == 0)
        return is;
    if (c.status == qnserial::CountStatus::tooLarge)
        QN_THROW("End_of_file_reached", "File_block_size", c.bytes);
    std::u16string units;
    qnserial::readCounted(units, c, [&](std::size_t first, int n) {
        int chunk[256];
        for (int done = 0; done < n;) {
            const int k = std::min(n - done, 256);
            is.read(chunk, k);
            char16_t* out = units.data() + first + done;
            for (int j = 0; j < k; ++j)
                out[j] = static_cast<char16_t>(chunk[j] & 0xFFFF);
            done += k;
        }
    });
    value.assign(units.data(), units.size());
    return is;
}

ISerialStream& operator>>(ISerialStream& is, qnbase::Serializable& value) {
    value.deserialize(is);
    return is;
}

ISerialStream& operator>>(ISerialStream& is, std::shared_ptr<qnbase::Serializable>& value) {
    value = qnbase::Serializable::deserializePolymorphic(is);
    return is;
}
