// Records for the polymorphic deserialization fuzz targets: one that reads a value of every
// stream type and one that nests a child, with their factory and a write-read-write check.
#pragma once

#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "exception.h"
#include "prop.h"
#include "serializable.h"
#include "serialnest.h"

namespace serialfuzz {

// AllTypes and Nest are the records that Factory creates by class ID while a stream is read.
// readAll takes such objects from a fuzzed stream and checks that writing, rereading and writing
// again is stable, with the stream form supplied by the caller's two functions.
class AllTypes : public qnbase::Serializable {
public:
    void serializeRaw(OSerialStream& os, qnbase::Prop&) const override {
        // The order here must match deserializeRaw exactly, as the fields are read back by
        // position.
        os << c_ << uc_ << i_ << u_ << f_ << d_ << b_ << l_ << ul_ << s_;
        os.writeCompact(compact_);
        os << z_ << p_ << q_ << ints_ << floats_ << doubles_;
        // The containers from here on are written by hand as an int count followed by the
        // elements, the layout that the single >> of each one reads back.
        os << static_cast<int>(points_.size());
        for (const auto& p : points_)
            os << p;
        os << static_cast<int>(spatial_.size());
        for (const auto& q : spatial_)
            os << q;
        os << static_cast<int>(flags_.size());
        for (bool b : flags_)
            os << b;
        os << static_cast<int>(reals_.size());
        // An empty array is written as its zero count alone, with no call on its data.
        if (reals_.size() != 0)
            os.write(reals_.data(), reals_.size());
        os << static_cast<int>(complexes_.size());
        for (std::uint64_t k = 0; k < complexes_.size(); ++k)
            os << complexes_(k);
        os << text_;
    }
    void deserializeRaw(ISerialStream& is) override {
        is >> c_ >> uc_ >> i_ >> u_ >> f_ >> d_ >> b_ >> l_ >> ul_ >> s_;
        is.readCompact(compact_);
        is >> z_ >> p_ >> q_ >> ints_ >> floats_ >> doubles_ >> points_ >> spatial_ >> flags_ >> reals_ >>
            complexes_ >> text_;
    }
    std::string getClassID() const override { return "AllTypes"; }

private:
    // Scalars start at zero so that a newly made object has defined values before anything is
    // read.
    char c_ = 0;
    unsigned char uc_ = 0;
    int i_ = 0;
    unsigned u_ = 0;
    float f_ = 0;
    double d_ = 0;
    bool b_ = false;
    std::int64_t l_ = 0;
    std::uint64_t ul_ = 0;
    std::string s_;
    std::string compact_;
    std::complex<double> z_;
    qnvec::DVec2 p_;
    qnvec::DVec3 q_;
    qnvec::Vector<int> ints_;
    qnvec::Vector<float> floats_;
    qnvec::Vector<double> doubles_;
    qnvec::Vector<qnvec::DVec2> points_;
    qnvec::Vector<qnvec::DVec3> spatial_;
    qnvec::Vector<bool> flags_;
    Array<double, 1> reals_;
    Array<std::complex<double>, 1> complexes_;
    qnbase::UString text_;
};

using serialtest::Nest;

class Factory : public qnbase::SerialFactory {
public:
    // The names must equal what getClassID returns, or a written object could not be created
    // again; other names give null.
    std::shared_ptr<qnbase::Serializable> create(std::string classId, boost::any&) override {
        if (classId == "AllTypes")
            return std::make_shared<AllTypes>();
        if (classId == "Nest")
            return std::make_shared<Nest>();
        return nullptr;
    }
};

// The flag keeps one factory for the whole process, though this is called for every input.
inline void registerFactory() {
    static bool done = false;
    if (!done)
        qnbase::Serializable::resetFactory(std::make_shared<Factory>());
    done = true;
}

// Reads objects from the stream until it fails; each object read is written in the same form,
// read back and written again, and the two writings must agree.
template <class Write, class Reread> void readAll(ISerialStream& is, Write write, Reread reread) {
    // Objects are read one after another from the same stream, at most eight per call.
    for (int k = 0; k < 8; ++k) {
        std::shared_ptr<qnbase::Serializable> object;
        try {
            is >> object;
        } catch (const qnbase::Exception&) {
            return;
        } catch (const std::bad_alloc&) {
            // A damaged length may ask for more memory than can be had; that ends the reading like
            // a refusal.
            return;
        }
        std::string first = write(*object);
        std::shared_ptr<qnbase::Serializable> again = reread(first);
        // The second writing is compared with the first, not with the input, which may hold forms
        // the writer would not choose. The reread is outside the try block, so an exception there
        // escapes and is reported.
        if (!again || write(*again) != first)
            std::abort();
    }
}

} // namespace serialfuzz
