// Tests of serializable objects, the factory list, the in-place string helpers and the stream
// operators, in binary and in text.
#include "serializable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "prop.h"
#include "qnnan.h"
#include "serialnest.h"
#include "serialtestutil.h"

using qnbase::Serializable;
using serialtest::Nest;
using serialtest::bytes;
using serialtest::textOf;
using serialtest::thrown;

namespace {

// A small record with two fields; it counts the reads of its fields.
class Sample : public Serializable {
public:
    Sample() = default;
    Sample(int a, std::string b) : a_(a), b_(std::move(b)) {}
    void serializeRaw(OSerialStream& os, qnbase::Prop&) const override { os << a_ << b_; }
    void deserializeRaw(ISerialStream& is) override {
        ++reads_;
        is >> a_ >> b_;
    }
    std::string getClassID() const override { return "Sample"; }
    int a_ = 0;
    std::string b_;
    int reads_ = 0;
};

// A factory that knows one class identifier, tagging the objects it makes with its mark.
class SampleFactory : public qnbase::SerialFactory {
public:
    SampleFactory(std::string id, int mark) : id_(std::move(id)), mark_(mark) {}
    std::shared_ptr<Serializable> create(std::string classId, boost::any&) override {
        ++asked_;
        if (classId != id_)
            return nullptr;
        auto s = std::make_shared<Sample>();
        s->a_ = mark_;
        return s;
    }
    int asked_ = 0;

private:
    std::string id_;
    int mark_;
};

SerialByteVector binaryOf(const std::function<void(OSerialStream&)>& write) {
    SerialByteVector out;
    OSerialBinaryMemoryStream os(out);
    write(os);
    return out;
}

bool same(const qnvec::DVec2& a, const qnvec::DVec2& b) {
    return a.x == b.x && a.y == b.y;
}
bool same(const qnvec::DVec3& a, const qnvec::DVec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Runs check on a binary memory stream and on a text stream that hold what write produced.
void inBothForms(const std::function<void(OSerialStream&)>& write,
                 const std::function<void(ISerialStream&)>& check) {
    SerialByteVector data = binaryOf(write);
    {
        SCOPED_TRACE("binary");
        ISerialBinaryMemoryStream is(data);
        check(is);
        EXPECT_EQ(is.position(), data.size());
    }
    {
        SCOPED_TRACE("text");
        std::istringstream in(textOf(write));
        ISerialTextStream is(in);
        check(is);
    }
}

TEST(Serializable, RecordIsTheClassIdentifierThenTheFields) {
    Sample s(7, "x");
    EXPECT_EQ(binaryOf([&](OSerialStream& os) { os << s; }),
              bytes({6,   0, 0, 0, 'S', 0, 0, 0, 'a', 0, 0, 0, 'm', 0, 0, 0, 'p', 0, 0, 0,
                     'l', 0, 0, 0, 'e', 0, 0, 0, 7,   0, 0, 0, 1,   0, 0, 0, 'x', 0, 0, 0}));
    EXPECT_EQ(textOf([&](OSerialStream& os) { os << s; }), "6 Sample # class\n7 1 x ");
}

TEST(Serializable, PolymorphicReadAsksTheFactoriesInOrder) {
    auto first = std::make_shared<SampleFactory>("Sample", 1);
    auto second = std::make_shared<SampleFactory>("Sample", 2);
    auto other = std::make_shared<SampleFactory>("Other", 3);
    Serializable::resetFactory(other);
    Serializable::addFactory(first);
    Serializable::addFactory(second);
    Sample s(5, "abc");
    inBothForms([&](OSerialStream& os) { os << s; },
                [&](ISerialStream& is) {
                    std::shared_ptr<Serializable> made;
                    is >> made;
                    auto* sample = dynamic_cast<Sample*>(made.get());
                    ASSERT_NE(sample, nullptr);
                    EXPECT_EQ(sample->a_, 5);
                    EXPECT_EQ(sample->b_, "abc");
                });
    EXPECT_EQ(second->asked_, 0);
    EXPECT_EQ(other->asked_, 2);

    boost::any none;
    EXPECT_EQ(dynamic_cast<Sample&>(*Serializable::create("Sample", none)).a_, 1);
    EXPECT_EQ(dynamic_cast<Sample&>(*s.createEmpty()).a_, 1);
    EXPECT_EQ(dynamic_cast<Sample&>(*Serializable::createEmpty("Other")).a_, 3);

    Serializable::resetFactory(second);
    EXPECT_EQ(dynamic_cast<Sample&>(*Serializable::createEmpty("Sample")).a_, 2);
    auto t = thrown([] { Serializable::createEmpty("Other"); });
    EXPECT_EQ(t.key, "Unknown_class");
    EXPECT_EQ(t.detail, "Other");
    EXPECT_EQ(t.file, "serializable");
}

TEST(Serializable, UnknownClassFailsAfterTheIdentifierIsConsumed) {
    SerialByteVector data = binaryOf([](OSerialStream& os) { os << Sample(1, "") << 9; });
    const std::shared_ptr<qnbase::SerialFactory> lists[] = {nullptr,
                                                            std::make_shared<SampleFactory>("Other", 0)};
    for (const auto& factory : lists) {
        SCOPED_TRACE(factory ? "another class only" : "no factory");
        Serializable::resetFactory(factory);
        ISerialBinaryMemoryStream is(data);
        auto t = thrown([&] { Serializable::deserializePolymorphic(is); });
        EXPECT_EQ(t.key, "Unknown_class");
        EXPECT_EQ(t.detail, "Sample");
        EXPECT_EQ(is.position(), 28u);
    }
}

TEST(Serializable, DeserializeChecksTheClassIdentifierBeforeTheFields) {
    Sample wrong;
    SerialByteVector data = binaryOf([](OSerialStream& os) { os << "Geom3" << 1 << "x"; });
    ISerialBinaryMemoryStream is(data);
    auto t = thrown([&] { is >> wrong; });
    EXPECT_EQ(t.key, "Incompatible_version");
    EXPECT_EQ(wrong.reads_, 0);

    Sample right;
    Sample source(3, "yz");
    inBothForms([&](OSerialStream& os) { os << source; },
                [&](ISerialStream& is2) {
                    is2 >> right;
                    EXPECT_EQ(right.a_, 3);
                    EXPECT_EQ(right.b_, "yz");
                });
}

TEST(Serializable, FailureInsideTheFieldsPropagates) {
    Serializable::resetFactory(std::make_shared<SampleFactory>("Sample", 0));
    SerialByteVector data = binaryOf([](OSerialStream& os) { os << Sample(1, "abc"); });
    data.resize(data.size() - 2);
    ISerialBinaryMemoryStream is(data);
    std::shared_ptr<Serializable> made;
    EXPECT_EQ(thrown([&] { is >> made; }).key, "End_of_file_reached");
    EXPECT_EQ(made, nullptr);
}

class NestFactory : public qnbase::SerialFactory {
public:
    std::shared_ptr<Serializable> create(std::string classId, boost::any&) override {
        return classId == "Nest" ? std::make_shared<Nest>() : nullptr;
    }
};

SerialByteVector nested(int depth) {
    auto root = std::make_shared<Nest>();
    Nest* leaf = root.get();
    for (int k = 1; k < depth; ++k) {
        auto child = std::make_shared<Nest>();
        leaf->child_ = child;
        leaf = child.get();
    }
    return binaryOf([&](OSerialStream& os) { os << *root; });
}

TEST(Serializable, PolymorphicNestingIsBounded) {
    Serializable::resetFactory(std::make_shared<NestFactory>());
    SerialByteVector deep = nested(Serializable::c_maxNesting + 1);
    ISerialBinaryMemoryStream tooDeep(deep);
    auto t = thrown([&] { Serializable::deserializePolymorphic(tooDeep); });
    EXPECT_EQ(t.key, "Error_reading_file");
    EXPECT_EQ(t.param("Nesting_depth"), std::to_string(Serializable::c_maxNesting));

    SerialByteVector limit = nested(Serializable::c_maxNesting);
    ISerialBinaryMemoryStream atLimit(limit);
    std::shared_ptr<Serializable> made;
    atLimit >> made;
    EXPECT_EQ(atLimit.position(), limit.size());
}

TEST(Serializable, DefaultChecksumAndClassTest) {
    Sample s;
    EXPECT_EQ(thrown([&] { s.calculateCheckSum(); }).key, "Not_yet_implemented");
    EXPECT_TRUE(s.isClassID("Sample"));
    EXPECT_FALSE(s.isClassID("sample"));
    EXPECT_FALSE(s.isClassID("Sampl"));
    EXPECT_FALSE(s.isClassID("Sample "));
}

TEST(SerialOperators, VectorEncodings) {
    qnvec::Vector<int> v{7, 8};
    EXPECT_EQ(binaryOf([&](OSerialStream& os) { os << v; }), bytes({2, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0}));
    EXPECT_EQ(binaryOf([](OSerialStream& os) { os << qnvec::Vector<double>(); }), bytes({0, 0, 0, 0}));
    EXPECT_EQ(textOf([&](OSerialStream& os) { os << v; }), "2 7 8 ");
    EXPECT_EQ(binaryOf([](OSerialStream& os) { os << std::uint64_t{0x8000000000000001ull}; }),
              bytes({1, 0, 0, 0, 0, 0, 0, 0x80}));
    EXPECT_EQ(binaryOf([](OSerialStream& os) { os << qnbase::UString(u"\u00E9\U0001F600"); }),
              bytes({3, 0, 0, 0, 0xE9, 0, 0, 0, 0x3D, 0xD8, 0, 0, 0x00, 0xDE, 0, 0}));
}

TEST(SerialOperators, EveryTypeRoundTrips) {
    const qnvec::Vector<int> ints{1, -2, 3};
    const qnvec::Vector<float> floats{0.25f, -1e-30f};
    const qnvec::Vector<double> doubles{0.1, qnGetInf(), -7e300};
    const qnbase::UString text(u"a\u00E9\U0001F600");
    const std::complex<double> z(1.5, -2.5);
    const qnvec::DVec2 p{1.0 / 3, 2};
    const qnvec::DVec3 q{4, 5, 6};
    auto write = [&](OSerialStream& os) {
        os << 'c' << static_cast<unsigned char>(200) << -5 << 4000000000u << 0.3f << 1e-310 << true;
        os << std::int64_t{-9000000000} << std::uint64_t{18000000000000000000ull} << 7LL << 8ULL;
        os << std::string("two words") << z << p << q << ints << floats << doubles << text;
        // Containers that are only read: written as count and elements.
        os << 2 << p << p << 1 << q << 3 << true << false << true;
        os << 2 << 1.0 << 2.0 << 1 << z;
    };
    inBothForms(write, [&](ISerialStream& is) {
        char c;
        unsigned char u;
        int i;
        unsigned ui;
        float f;
        double d;
        bool b;
        std::int64_t l;
        std::uint64_t ul;
        long long ll;
        unsigned long long ull;
        std::string s;
        std::complex<double> z2;
        qnvec::DVec2 p2;
        qnvec::DVec3 q2;
        qnvec::Vector<int> ints2;
        qnvec::Vector<float> floats2;
        qnvec::Vector<double> doubles2;
        qnbase::UString text2;
        is >> c >> u >> i >> ui >> f >> d >> b >> l >> ul >> ll >> ull >> s >> z2 >> p2 >> q2 >> ints2 >>
            floats2 >> doubles2 >> text2;
        EXPECT_EQ(c, 'c');
        EXPECT_EQ(u, 200);
        EXPECT_EQ(i, -5);
        EXPECT_EQ(ui, 4000000000u);
        EXPECT_EQ(f, 0.3f);
        EXPECT_EQ(d, 1e-310);
        EXPECT_TRUE(b);
        EXPECT_EQ(l, -9000000000);
        EXPECT_EQ(ul, 18000000000000000000ull);
        EXPECT_EQ(ll, 7);
        EXPECT_EQ(ull, 8u);
        EXPECT_EQ(s, "two words");
        EXPECT_EQ(z2, z);
        EXPECT_TRUE(same(p2, p));
        EXPECT_TRUE(same(q2, q));
        EXPECT_EQ(ints2, ints);
        EXPECT_EQ(floats2, floats);
        EXPECT_EQ(doubles2, doubles);
        EXPECT_TRUE(text2 == text);

        qnvec::Vector<qnvec::DVec2> points;
        qnvec::Vector<qnvec::DVec3> spatial;
        qnvec::Vector<bool> flags;
        Array<double, 1> reals;
        Array<std::complex<double>, 1> complexes;
        is >> points >> spatial >> flags >> reals >> complexes;
        ASSERT_EQ(points.size(), 2u);
        EXPECT_TRUE(same(points[0], p) && same(points[1], p));
        ASSERT_EQ(spatial.size(), 1u);
        EXPECT_TRUE(same(spatial[0], q));
        EXPECT_EQ(flags, (qnvec::Vector<bool>{true, false, true}));
        ASSERT_EQ(reals.size(), 2u);
        EXPECT_EQ(reals(0), 1.0);
        EXPECT_EQ(reals(1), 2.0);
        ASSERT_EQ(complexes.size(), 1u);
        EXPECT_EQ(complexes(0), z);
    });
}

TEST(SerialOperators, ArrayKeepsItsStorageForAnEqualCount) {
    Array<double, 1> a(2);
    const double* block = a.data();
    SerialByteVector data = binaryOf([](OSerialStream& os) { os << 2 << 5.0 << 6.0; });
    ISerialBinaryMemoryStream is(data);
    is >> a;
    EXPECT_EQ(a.data(), block);
    EXPECT_EQ(a(1), 6.0);
}

TEST(SerialOperators, NegativeCounts) {
    SerialByteVector negative = bytes({0xFF, 0xFF, 0xFF, 0xFF});
    {
        ISerialBinaryMemoryStream is(negative);
        qnbase::UString u(u"keep");
        is >> u;
        EXPECT_TRUE(u.empty());
    }
    {
        ISerialBinaryMemoryStream is(negative);
        Array<double, 1> a(3);
        EXPECT_THROW(is >> a, std::bad_alloc);
        EXPECT_EQ(a.size(), 0u);
    }
    {
        ISerialBinaryMemoryStream is(negative);
        Array<std::complex<double>, 1> a(3);
        EXPECT_THROW(is >> a, std::bad_alloc);
        EXPECT_EQ(a.size(), 0u);
    }
    const std::vector<std::pair<const char*, std::function<void(ISerialStream&)>>> vectors = {
        {"int",
         [](ISerialStream& is) {
             qnvec::Vector<int> v{1};
             is >> v;
         }},
        {"float",
         [](ISerialStream& is) {
             qnvec::Vector<float> v;
             is >> v;
         }},
        {"double",
         [](ISerialStream& is) {
             qnvec::Vector<double> v;
             is >> v;
         }},
        {"DVec2",
         [](ISerialStream& is) {
             qnvec::Vector<qnvec::DVec2> v;
             is >> v;
         }},
        {"DVec3",
         [](ISerialStream& is) {
             qnvec::Vector<qnvec::DVec3> v;
             is >> v;
         }},
        {"bool",
         [](ISerialStream& is) {
             qnvec::Vector<bool> v;
             is >> v;
         }},
    };
    for (const auto& [name, read] : vectors) {
        SCOPED_TRACE(name);
        ISerialBinaryMemoryStream is(negative);
        auto t = thrown([&] { read(is); });
        EXPECT_EQ(t.key, "Error_reading_file");
        EXPECT_EQ(t.param("Count"), "-1");
        std::istringstream in("-1 ");
        ISerialTextStream text(in);
        EXPECT_EQ(thrown([&] { read(text); }).key, "Error_reading_file");
    }
}

TEST(SerialOperators, CountsBeyondTheDataFailBeforeSizing) {
    SerialByteVector huge = bytes({0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0});
    const std::vector<std::pair<const char*, std::function<void(ISerialStream&)>>> readers = {
        {"int vector",
         [](ISerialStream& is) {
             qnvec::Vector<int> v;
             is >> v;
         }},
        {"DVec3 vector",
         [](ISerialStream& is) {
             qnvec::Vector<qnvec::DVec3> v;
             is >> v;
         }},
        {"bool vector",
         [](ISerialStream& is) {
             qnvec::Vector<bool> v;
             is >> v;
         }},
        {"array",
         [](ISerialStream& is) {
             Array<double, 1> a;
             is >> a;
         }},
        {"complex array",
         [](ISerialStream& is) {
             Array<std::complex<double>, 1> a;
             is >> a;
         }},
        {"ustring",
         [](ISerialStream& is) {
             qnbase::UString u;
             is >> u;
         }},
        {"string",
         [](ISerialStream& is) {
             std::string s;
             is >> s;
         }},
    };
    for (const auto& [name, read] : readers) {
        SCOPED_TRACE(name);
        ISerialBinaryMemoryStream is(huge);
        EXPECT_EQ(thrown([&] { read(is); }).key, "End_of_file_reached");
        ISerialBinaryByteStream raw(huge.data(), static_cast<int>(huge.size()));
        EXPECT_EQ(thrown([&] { read(raw); }).key, "End_of_file_reached");
        // A text source does not tell its size: storage grows with the data until it ends.
        std::istringstream in("2147483647 1 2 3 ");
        ISerialTextStream text(in);
        EXPECT_EQ(thrown([&] { read(text); }).key, "Error_reading_file");
    }
}

// A source that cannot seek, as a pipe: the binary file stream cannot tell what remains.
class PipeBuffer : public std::streambuf {
public:
    explicit PipeBuffer(std::string data) : data_(std::move(data)) {
        setg(data_.data(), data_.data(), data_.data() + data_.size());
    }

private:
    std::string data_;
};

TEST(SerialOperators, UnseekableSourcesGrowStorageAsDataArrives) {
    const qnvec::Vector<int> ints(70000, 3);
    SerialByteVector data = binaryOf([&](OSerialStream& os) {
        os << ints;
        os.writeCompact(std::string(70000, 'q'));
        os << 2 << 1.0 << 2.0;
    });
    PipeBuffer pipe(std::string(data.begin(), data.end()));
    std::istream in(&pipe);
    ISerialBinaryFileStream is(in, u"pipe");
    EXPECT_EQ(is.remainingBound(), ISerialStream::c_unknownRemaining);
    qnvec::Vector<int> ints2;
    std::string s;
    Array<double, 1> a;
    is >> ints2;
    is.readCompact(s);
    is >> a;
    EXPECT_EQ(ints2, ints);
    EXPECT_EQ(s, std::string(70000, 'q'));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a(1), 2.0);

    SerialByteVector huge = bytes({0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0});
    PipeBuffer short_pipe(std::string(huge.begin(), huge.end()));
    std::istream shortIn(&short_pipe);
    ISerialBinaryFileStream shortIs(shortIn, u"pipe");
    qnvec::Vector<double> v;
    EXPECT_EQ(thrown([&] { shortIs >> v; }).key, "End_of_file_reached");
}

// Where the source does not tell its size, storage grows chunk by chunk and is moved by one
// copy: every count around the chunk reads back the same values as from memory, also into
// containers that held more before.
TEST(SerialOperators, UnseekableSourcesReadWhatMemoryReadsAcrossChunks) {
    const int chunk = static_cast<int>(qnserial::c_countChunk);
    for (int n : {0, 1, chunk, chunk + 1, 5 * chunk + 7}) {
        SCOPED_TRACE(n);
        qnvec::Vector<int> ints(static_cast<std::size_t>(n));
        qnvec::Vector<double> doubles(static_cast<std::size_t>(n));
        std::string text(static_cast<std::size_t>(n), ' ');
        for (int i = 0; i < n; ++i) {
            ints[i] = i * 3 - 5;
            doubles[i] = i * 0.25 - 3;
            text[i] = static_cast<char>('a' + i % 26);
        }
        const qnvec::Vector<bool> flags(static_cast<std::size_t>(n % 1000), true);
        SerialByteVector data = binaryOf([&](OSerialStream& os) {
            os << ints << doubles;
            os.writeCompact(text);
            os << text << static_cast<int>(flags.size());
            for (bool f : flags)
                os << f;
        });
        PipeBuffer pipe(std::string(data.begin(), data.end()));
        std::istream in(&pipe);
        ISerialBinaryFileStream is(in, u"pipe");
        qnvec::Vector<int> ints2(3 * static_cast<std::size_t>(n) + 2, -1);
        qnvec::Vector<double> doubles2;
        std::string compact = "left over";
        std::string wide;
        qnvec::Vector<bool> flags2;
        is >> ints2 >> doubles2;
        is.readCompact(compact);
        is >> wide >> flags2;
        EXPECT_EQ(ints2, ints);
        EXPECT_EQ(doubles2, doubles);
        EXPECT_EQ(compact, text);
        EXPECT_EQ(wide, text);
        EXPECT_EQ(flags2, flags);
    }
}

TEST(SerialOperators, UStringKeepsTheLow16BitsOfEachUnit) {
    SerialByteVector data = bytes({2, 0, 0, 0, 0x41, 0x00, 0x01, 0x00, 0x42, 0x01, 0xFF, 0xFF});
    ISerialBinaryMemoryStream is(data);
    qnbase::UString u;
    is >> u;
    EXPECT_TRUE(u == qnbase::UString(u"A\u0142"));
}

// An in-place object whose variable data are string pairs, to exercise the protected helpers.
class PairHolder : public qnbase::InPlaceSerializable {
public:
    void serializeRaw(OSerialStream&, qnbase::Prop&) const override {}
    void deserializeRaw(ISerialStream&) override {}
    std::string getClassID() const override { return "PairHolder"; }
    void createParameters(qnvec::Vector<int>& params) const override {
        getBlockSerializationParameters(pairs_, params);
    }
    void createBlocks(InPlaceSerDataHolder&) override {}
    void initFromParameters(const qnvec::Vector<int>& params) override {
        int index = 0;
        initDataFromParameters(pairs_, params, index);
        end_ = index;
    }
    qnbase::StringPairVector pairs_;
    int end_ = -1;
};

TEST(InPlaceSerializable, StringPairParametersSizeTheReceiver) {
    PairHolder sender;
    sender.pairs_ = {{"ab", ""}, {"c", "defg"}};
    qnvec::Vector<int> params;
    sender.createParameters(params);
    EXPECT_EQ(params, (qnvec::Vector<int>{2, 2, 0, 1, 4}));
    PairHolder receiver;
    receiver.pairs_ = {{"old", "old"}, {"x", "y"}, {"z", "w"}};
    receiver.initFromParameters(params);
    EXPECT_EQ(receiver.end_, 5);
    ASSERT_EQ(receiver.pairs_.size(), 2u);
    EXPECT_EQ(receiver.pairs_[0].first.size(), 2u);
    EXPECT_EQ(receiver.pairs_[0].second.size(), 0u);
    EXPECT_EQ(receiver.pairs_[1].first.size(), 1u);
    EXPECT_EQ(receiver.pairs_[1].second.size(), 4u);

    const std::vector<std::pair<const char*, qnvec::Vector<int>>> bad = {
        {"no parameters", {}},
        {"negative pair count", {-1}},
        {"lengths missing", {2, 1, 1}},
        {"negative length", {1, 3, -4}},
        {"pair count overflowing", {0x7FFFFFFF, 1}},
    };
    for (const auto& [name, p] : bad) {
        SCOPED_TRACE(name);
        PairHolder h;
        h.pairs_ = {{"keep", "this"}};
        EXPECT_EQ(thrown([&] { h.initFromParameters(p); }).key, "Error_reading_file");
        ASSERT_EQ(h.pairs_.size(), 1u);
        EXPECT_EQ(h.pairs_[0].first, "keep");
    }
}

} // namespace
