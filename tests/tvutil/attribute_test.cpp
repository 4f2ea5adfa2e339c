// Tests of qnbase::Attribute: its record in both forms, creation by class identifier and the
// refusal of malformed records.
#include "attribute.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "recordtestutil.h"

namespace {

using qnbase::Attribute;
using qnbase::Serializable;
using recordtest::expectKey;
using recordtest::Form;
using serialtest::thrown;

// Field kinds of the test attributes.
class Word : public Serializable {
public:
    void serializeRaw(OSerialStream& os, qnbase::Prop&) const override { os << text; }
    void deserializeRaw(ISerialStream& is) override { is >> text; }
    // This identifier is written into the record and handed to Factory::create on reading, so the
    // two must agree.
    std::string getClassID() const override { return "TestWord"; }
    std::string text;
};

// Gives the tests a second field class, so that a mix of fields shows whether each one is rebuilt
// as its own class.
class Count : public Serializable {
public:
    void serializeRaw(OSerialStream& os, qnbase::Prop&) const override { os << value; }
    void deserializeRaw(ISerialStream& is) override { is >> value; }
    std::string getClassID() const override { return "TestCount"; }
    int value = 0;
};

// An attribute whose value is an int and whose fields are kept as given; it records what init
// received.
class Tagged : public Attribute {
public:
    std::string getClassID() const override { return "TestTagged"; }
    // A value other than 0 keeps this number distinguishable from the format version 0 that
    // precedes it in the record.
    int getVersion() const override { return 3; }
    int getNofFields() const override { return static_cast<int>(fields.size()); }
    // Hands out the stored pointer itself, not a copy; an index out of range makes at() throw
    // std::out_of_range.
    std::shared_ptr<Serializable> getField(int index) const override {
        return fields.at(static_cast<std::size_t>(index));
    }
    // Called when a record is read, with the versions found in it and the fields already rebuilt.
    // Assigning the vector copies pointers, so the field objects are shared with the caller.
    void init(int formatVersion, int version, FieldVector& read) override {
        initFormatVersion = formatVersion;
        initVersion = version;
        fields = read;
    }
    boost::any getVal() override { return value; }
    // Throws boost::bad_any_cast for anything but an int, including an empty any, which is why the
    // factory tests its argument first.
    void setVal(boost::any v) override { value = boost::any_cast<int>(v); }

    FieldVector fields;
    int value = 0;
    // Minus one means that init has not run; zero would not do, as it is the format version that a
    // successful read delivers.
    int initFormatVersion = -1;
    int initVersion = -1;
};

class Factory : public qnbase::SerialFactory {
public:
    // Maps the identifiers of the three test classes to new objects. Word and Count ignore the
    // argument, while Tagged takes it as its value if there is one.
    std::shared_ptr<Serializable> create(std::string classId, boost::any& arg) override {
        if (classId == "TestWord")
            return std::make_shared<Word>();
        if (classId == "TestCount")
            return std::make_shared<Count>();
        if (classId == "TestTagged") {
            auto a = std::make_shared<Tagged>();
            if (!arg.empty())
                a->setVal(arg);
            return a;
        }
        // Null says that this factory does not know the class; it is not an error here.
        return nullptr;
    }
};

class AttributeTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, and nothing here takes the factory out again. Since
    // Factory has no state, any instance gives the same answers.
    void SetUp() override { Serializable::addFactory(std::make_shared<Factory>()); }
};

class AttributeForms : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override { Serializable::addFactory(std::make_shared<Factory>()); }
};

// Each TEST_P below runs once per form, and the lambda makes the form's name part of the test
// name.
INSTANTIATE_TEST_SUITE_P(AllForms, AttributeForms, ::testing::Values(Form::Binary, Form::Text),
                         [](const auto& info) { return std::string(recordtest::formName(info.param)); });

TEST_P(AttributeForms, FieldsOfTwoClassesReadBackInOrder) {
    Tagged sent;
    auto word = std::make_shared<Word>();
    word->text = "two words";
    auto count = std::make_shared<Count>();
    count->value = -17;
    // The same Count object stands at both ends, to find out what becomes of a shared field.
    sent.fields = {count, word, count};

    recordtest::Written w(GetParam());
    w.write(sent);
    // The caller names no class: the identifier at the head of the record picks it through the
    // factory, and the cast then confirms the choice.
    auto back = std::dynamic_pointer_cast<Tagged>(Attribute::deserializePolymorphic(w.reader()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->initFormatVersion, 0);
    EXPECT_EQ(back->initVersion, 3);
    ASSERT_EQ(back->fields.size(), 3u);
    auto c0 = std::dynamic_pointer_cast<Count>(back->fields[0]);
    auto w1 = std::dynamic_pointer_cast<Word>(back->fields[1]);
    auto c2 = std::dynamic_pointer_cast<Count>(back->fields[2]);
    ASSERT_TRUE(c0 && w1 && c2);
    EXPECT_EQ(c0->value, -17);
    EXPECT_EQ(w1->text, "two words");
    // Fields are written by value at every place they occur, so the one object sent twice returns
    // as two.
    EXPECT_NE(c0, c2);
}

TEST_P(AttributeForms, AttributeWithoutFields) {
    Tagged sent;
    recordtest::Written w(GetParam());
    w.write(sent);
    if (GetParam() == Form::Binary) {
        // The expected bytes are built with the stream's own writer, so the test fixes the order
        // of the items without repeating how a string or an int is encoded: class identifier,
        // format version 0, version 3, field count 0.
        SerialByteVector expected;
        OSerialBinaryMemoryStream os(expected);
        os.write(std::string("TestTagged"));
        for (int v : {0, 3, 0})
            os.write(v);
        EXPECT_EQ(w.bytes(), expected);
    } else {
        // The text form has the same items in the same order; the leading 10 is the length of
        // "TestTagged".
        EXPECT_EQ(w.text(), "10 TestTagged # class\n0 3 # version\n0 # nof attribute fields\n");
    }
    auto back = std::dynamic_pointer_cast<Tagged>(Attribute::deserializePolymorphic(w.reader()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->initVersion, 3);
    EXPECT_TRUE(back->fields.empty());
}

TEST_F(AttributeTest, CreateMakesOnlyAttributes) {
    // The value travels as the factory's argument into setVal, so getVal has to return the same
    // 42.
    boost::any value = 42;
    auto made = Attribute::create("TestTagged", value);
    ASSERT_TRUE(std::dynamic_pointer_cast<Tagged>(made));
    EXPECT_EQ(boost::any_cast<int>(made->getVal()), 42);

    boost::any none;
    // TestWord is a class the factory can make but not an attribute, so the refusal comes from the
    // attribute code. The unknown class further down already fails in the general creation, with
    // another key and source.
    auto e = thrown([&] { Attribute::create("TestWord", none); });
    expectKey(e, "Unknown_attribute", "attribute");
    EXPECT_EQ(e.detail, "TestWord");
    expectKey(thrown([&] { Attribute::create("NoSuchClass", none); }), "Unknown_class", "serializable");
}

// An attribute record nested depth times in the first field of its parent.
SerialByteVector nested(int depth, int innermostCount) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    // Writes the headers from the outside in. With depth 2 and an innermost count of 0 the items
    // are TestTagged 0 3 1 TestTagged 0 3 0. Being a loop, it can write 200000 levels without
    // using the stack that a recursive writer would need.
    for (int i = 0; i < depth; ++i) {
        os.write(std::string("TestTagged"));
        for (int v : {0, 3})
            os.write(v);
        // A count of 1 makes the next header the single field of this one; the innermost record
        // gets the count under test.
        os.write(i + 1 == depth ? innermostCount : 1);
    }
    return bytes;
}

TEST_F(AttributeTest, MalformedRecordsAreRefused) {
    struct Case {
        const char* name;
        SerialByteVector bytes;
        // The name of the error's single parameter, which tells a bad count from too deep a
        // nesting although the key is the same.
        const char* param;
    };
    // The bound is tested one level beyond c_maxNesting here and exactly at it after the loop. The
    // count of 1000 has no bytes after it and must be refused as a count, not reported as the end
    // of the stream.
    const Case cases[] = {
        {"negative field count", nested(1, -1), "Count"},
        {"field count beyond the data", nested(1, 1000), "Count"},
        {"attributes nested too deep", nested(Attribute::c_maxNesting + 1, 0), "Nesting_depth"},
        {"deep nesting that would exhaust the stack", nested(200000, 0), "Nesting_depth"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ISerialBinaryMemoryStream is(c.bytes);
        auto e = thrown([&] { Attribute::deserializePolymorphic(is); });
        expectKey(e, "Invalid_attribute_data", "attribute");
        ASSERT_EQ(e.params.size(), 1u);
        EXPECT_EQ(e.params[0].first, c.param);
    }

    // Nesting up to the bound is read, and the depth count is back at zero after a failure.
    SerialByteVector deepest = nested(Attribute::c_maxNesting, 0);
    // Reading the deepest allowed record right after the failures shows that they left no depth
    // behind; a single leftover level would push this one over the bound.
    ISerialBinaryMemoryStream is(deepest);
    auto outer = std::dynamic_pointer_cast<Tagged>(Attribute::deserializePolymorphic(is));
    ASSERT_TRUE(outer);
    ASSERT_EQ(outer->fields.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<Tagged>(outer->fields[0]));
}

TEST_F(AttributeTest, EveryTruncatedPrefixFailsInTheStream) {
    Tagged sent;
    auto word = std::make_shared<Word>();
    word->text = "abc";
    sent.fields = {word};
    recordtest::Written w(Form::Binary);
    w.write(sent);
    // Stops one byte short of the whole record, which would be read without an error; n = 0 is the
    // empty stream.
    for (std::size_t n = 0; n < w.bytes().size(); ++n) {
        SCOPED_TRACE(n);
        SerialByteVector prefix(w.bytes().begin(), w.bytes().begin() + static_cast<std::ptrdiff_t>(n));
        ISerialBinaryMemoryStream is(prefix);
        auto e = thrown([&] { Attribute::deserializePolymorphic(is); });
        const std::string& key = e.key;
        // The key depends on where the cut falls: inside a value the stream runs out, while a
        // field count larger than the remaining bytes allow is refused as attribute data.
        EXPECT_TRUE(key == "End_of_file_reached" || key == "Invalid_attribute_data") << key;
    }
}

} // namespace
