// Tests of the XML reader and writer: the tree reader, the event reader, references,
// attributes, positions in errors, nesting limits and the writer.
#include "xmlparser.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catchexception.h"
#include "exception.h"
#include "stringutil.h"
#include "xmlpeer.h"

namespace {

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The stream and the parser end with this call, so callers work on the returned tree alone. They
// copy the root out of it, because the tree itself is a temporary.
XMLTree parseTree(const std::string& doc) {
    std::istringstream in(doc);
    XMLParser parser(in);
    return parser.parse();
}

// Records the events of the event reader as one line each.
class Recorder : public IXMLSaxParser {
public:
    void startElement(const std::string& name, const std::map<std::string, std::string>& attributes,
                      int line) override {
        log.push_back("start " + name + attrs(attributes) + " @" + std::to_string(line));
    }
    void endElement(const std::string& name, int line) override {
        log.push_back("end " + name + " @" + std::to_string(line));
    }
    void characters(const std::string& text, int line) override {
        log.push_back("chars [" + text + "] @" + std::to_string(line));
    }
    void emptyElement(const std::string& name, const std::map<std::string, std::string>& attributes,
                      int line) override {
        log.push_back("empty " + name + attrs(attributes) + " @" + std::to_string(line));
    }
    std::vector<std::string> log;

private:
    // The map is sorted by name, so the order in the source is lost here: y='2' x="1" is logged as
    // " x=1 y=2".
    static std::string attrs(const std::map<std::string, std::string>& a) {
        std::string s;
        for (const auto& [k, v] : a) s += " " + k + "=" + v;
        return s;
    }
};

// The log is returned only when the parse ends normally. After an exception it is lost, so tests
// that need the events before an error keep a Recorder of their own.
std::vector<std::string> events(const std::string& doc) {
    std::istringstream in(doc);
    XmlSaxReader reader(in);
    Recorder recorder;
    reader.parse(recorder);
    return recorder.log;
}

// Gives the first parameter of that name in the exception's entry 0. A name that is absent yields
// a marker text, so the caller's comparison fails with a readable message.
std::string param(const qnbase::Exception& e, const std::string& name) {
    for (int j = 0; j < e.nParams(0); ++j)
        if (e.getParamFirst(0, j) == name) return e.getParamSecond(0, j);
    return "<missing>";
}

void expectParseError(const qnbase::Exception& e, const std::string& type) {
    EXPECT_EQ(e.getMessage(0), "XML_parse_error");
    EXPECT_EQ(e.getFile(0), "xmlparser");
    // The assertion leaves this function when the count is wrong, before the indexed reads below.
    // It does not end the calling test.
    ASSERT_EQ(e.nParams(0), 3);
    EXPECT_EQ(e.getParamFirst(0, 0), "Type");
    EXPECT_EQ(e.getParamSecond(0, 0), type);
    // Just the names of the two position parameters are checked here; tests that care about the
    // numbers read them with param.
    EXPECT_EQ(e.getParamFirst(0, 1), "Line");
    EXPECT_EQ(e.getParamFirst(0, 2), "Column");
}

void expectTreeError(const std::string& doc, const std::string& type) {
    SCOPED_TRACE(doc);
    expectParseError(expectException([&] { parseTree(doc); }), type);
}

void expectSaxError(const std::string& doc, const std::string& type) {
    SCOPED_TRACE(doc);
    expectParseError(expectException([&] { events(doc); }), type);
}

TEST(XMLReader, HeaderLineMustMatchExactly) {
    for (const std::string doc : {"<?xml version='1.0' encoding='UTF-8'?>\n<a/>",
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \n<a/>",
                                  "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<a/>", "<a/>", ""}) {
        SCOPED_TRACE(doc);
        // The unary plus turns both lambdas into plain function pointers. Without it they would
        // have two different types and could not share one list.
        for (auto run : {+[](const std::string& d) { parseTree(d); }, +[](const std::string& d) { events(d); }}) {
            const qnbase::Exception e = expectException([&] { run(doc); });
            EXPECT_EQ(e.getMessage(0), "XML header error");
            EXPECT_EQ(e.nParams(0), 0);
            EXPECT_EQ(e.getFile(0), "xmlparser");
        }
    }
    // CR LF is accepted as the end of the header line, although a blank before the line end is
    // not.
    EXPECT_EQ(parseTree("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a/>").getRoot().getTag(), "a");
}

TEST(XMLReader, EndRightAfterHeaderIsReadError) {
    for (auto run : {+[](const std::string& d) { parseTree(d); }, +[](const std::string& d) { events(d); }}) {
        const qnbase::Exception e = expectException([&] { run(kHead); });
        expectParseError(e, "Read_error");
        EXPECT_EQ(param(e, "Line"), "2");
        EXPECT_EQ(param(e, "Column"), "1");
    }
}

TEST(XMLReader, References) {
    struct Case {
        std::string content, value;
    };
    // Numbers are cut to one byte: 321 - 256 = 65 and -191 + 256 = 65, both "A". A blank before
    // the digits is skipped, and what follows the digits is ignored, so "&#x44zz;" gives 0x44,
    // "D".
    const std::vector<Case> cases = {
        {"&lt;b&gt;", "<b>"},        {"&#65;&#x41;", "AA"},       {"&amp;&apos;&quot;", "&'\""},
        {"&#321;", "A"},             {"&#-191;", "A"},            {"&# 66x;", "B"},
        {"&#x 43;", "C"},            {"&#x44zz;", "D"},           {"a&#10;b", "a\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const XMLElement root = parseTree(kHead + "<r>" + c.content + "</r>").getRoot();
        EXPECT_EQ(root.getValue(), c.value);
        // The decoded "<b>" stays text and makes no child element.
        EXPECT_EQ(root.getNChildren(), 0);
    }
    // These fail as references: an unknown or empty name, no digits, two signs, a number too large
    // for a 32-bit int, an ampersand inside a reference, and a run of 80 digits.
    for (const std::string& bad : std::vector<std::string>{"&foo;", "&;", "&#;", "&#x;", "&#+-1;", "&#99999999999;",
                                                           "&am&amp;p;", "&#" + std::string(80, '1') + ";"})
        expectTreeError(kHead + "<r>" + bad + "</r>", "Bad_entity_reference");
    // A zero character is refused with a different message from the cases above, one that carries
    // the value and not a parse error type.
    const qnbase::Exception zero = expectException([] { parseTree(kHead + "<r>&#x0;</r>"); });
    EXPECT_EQ(zero.getMessage(0), "Cannot_convert_to_int");
    EXPECT_EQ(param(zero, "Value"), "0");
}

TEST(XMLReader, ReferencesAreNeverMarkup) {
    const XMLElement root = parseTree(kHead + "<r a=\"x&quot;y\">&lt;/r&gt;</r>").getRoot();
    EXPECT_EQ(root.getValue(), "</r>");
    EXPECT_EQ(root.getAttribute(0).second, "x\"y");
}

TEST(XMLParser, Attributes) {
    const XMLElement root =
        parseTree(kHead + "<a x='say \"hi\" >' y = \"it's\"\n x=\"2\"><b k='v'/></a>").getRoot();
    // The tree keeps a repeated attribute as an entry of its own, in source order, so x counts
    // twice. The event reader hands over a map instead, which holds one value per name.
    ASSERT_EQ(root.getNAttributes(), 3);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(root.getAttribute(0), (XMLElement::Attribute{"x", "say \"hi\" >"}));
    EXPECT_EQ(root.getAttribute(1), (XMLElement::Attribute{"y", "it's"}));
    EXPECT_EQ(root.getAttribute(2), (XMLElement::Attribute{"x", "2"}));
    ASSERT_EQ(root.getNChildren(), 1);
    EXPECT_EQ(root.getChild(0).getAttribute(0), (XMLElement::Attribute{"k", "v"}));
    // In turn: a name without "=", a value without quotes, a reference where a quote must stand,
    // and two slashes that are not followed directly by ">".
    for (const std::string bad : {"<a x y='1'/>", "<a x=1/>", "<a x=&quot;1&quot;/>", "<a/b>", "<a x='1'/ >"})
        expectTreeError(kHead + bad, "Bad_attribute");
}

TEST(XMLParser, ElementStructure) {
    for (const std::string empty : {"<a/>", "<a />", "<a></a>"}) {
        SCOPED_TRACE(empty);
        const XMLElement root = parseTree(kHead + empty).getRoot();
        EXPECT_EQ(root.getTag(), "a");
        EXPECT_EQ(root.getValue(), "");
        EXPECT_EQ(root.getNChildren(), 0);
    }
    // Text outside the root is ignored, even a stray "<<" after it. Inside, the leading line end
    // and blanks go, and the pieces around the child are joined: "word " and " second\n" give two
    // blanks in the middle.
    const XMLElement root = parseTree(kHead + "junk &amp; <a>\n  word <c/> second\n</a> trailing <<").getRoot();
    EXPECT_EQ(root.getValue(), "word  second\n");
    ASSERT_EQ(root.getNChildren(), 1);
    EXPECT_EQ(root.getChild(0).getTag(), "c");

    // The blank belongs to the end tag's name, so "a " does not match "a".
    expectTreeError(kHead + "<a></a >", "Start_and_end_tags_do_not_match");
    expectTreeError(kHead + "<a><b></a></b>", "Start_and_end_tags_do_not_match");
    expectTreeError(kHead + "<>x</>", "Empty_tag");
    // A blank directly after "<" leaves the name empty; the reader does not skip ahead to the "a".
    expectTreeError(kHead + "< a/>", "Empty_tag");
    // The input ends in a different state in each case: in a tag, in text, after a child, in an
    // end tag, in an attribute value and in a reference.
    for (const std::string truncated : {"<a", "<a>text", "<a><b/>", "<a></a", "<a x='1", "<a>&am"})
        expectTreeError(kHead + truncated, "Read_error");
}

TEST(XMLParser, ErrorPositionCountsEveryLineEndOnce) {
    for (const std::string eol : {"\n", "\r", "\r\n"}) {
        // The line end is printed in escaped form, since the raw characters would not show in the
        // trace.
        SCOPED_TRACE(testing::PrintToString(eol));
        const qnbase::Exception e = expectException([&] { parseTree(kHead + "<a>" + eol + "<b x y>"); });
        expectParseError(e, "Bad_attribute");
        EXPECT_EQ(param(e, "Line"), "3");
        EXPECT_EQ(param(e, "Column"), "7");
    }
    // A reference counts its bytes as columns.
    const qnbase::Exception e = expectException([&] { parseTree(kHead + "<a>&amp;<b x y>"); });
    EXPECT_EQ(param(e, "Line"), "2");
    // The column is 3 bytes of "<a>" plus 5 of "&amp;" plus the 7 found above, which is 15.
    // Counting the decoded character instead would give 11.
    EXPECT_EQ(param(e, "Column"), "15");
}

TEST(XMLParser, NestingDepthIsBounded) {
    auto nested = [](int depth) {
        std::string doc = kHead;
        for (int i = 0; i < depth; ++i) doc += "<e>";
        for (int i = 0; i < depth; ++i) doc += "</e>";
        return doc;
    };
    XMLElement e = parseTree(nested(XMLReader::kMaxDepth)).getRoot();
    int depth = 1;
    while (e.getNChildren() == 1) {
        // The child is copied out before e is overwritten, because it is part of the element that
        // the assignment replaces.
        const XMLElement child = e.getChild(0);
        e = child;
        ++depth;
    }
    EXPECT_EQ(depth, XMLReader::kMaxDepth);
    // One level more than the limit fails, while the limit itself was read above, so the bound is
    // inclusive.
    expectTreeError(nested(XMLReader::kMaxDepth + 1), "Nesting_too_deep");
    std::string open = kHead;
    for (int i = 0; i < 100000; ++i) open += "<a>";
    // None of these tags is closed. The limit has to stop the reader on the way down; otherwise
    // the end of input would give Read_error.
    expectTreeError(open, "Nesting_too_deep");
    // The event reader does not nest and reads any depth.
    EXPECT_EQ(events(nested(100000)).size(), 200000u);
}

TEST(XmlSaxReader, ReportsEvents) {
    // The blank lines after the root produce no event.
    EXPECT_EQ(events(kHead + "<a x=\"1\">hi</a>\n \n"),
              (std::vector<std::string>{"start a x=1 @2", "chars [hi] @2", "end a @2"}));
    EXPECT_EQ(events(kHead + "\n<a y='2' x=\"1\" y='3'>\n<!-- c -> -- --><b/><c />t &lt; u <!---->\n</a>"),
              (std::vector<std::string>{"start a x=1 y=2 @3", "empty b @4", "empty c @4", "chars [t < u ] @4",
                                        "end a @5"}));
    // "<!-->" counts as a whole comment, and ending with an element still open is no error for
    // this reader.
    EXPECT_EQ(events(kHead + "<!-->x<a>"), (std::vector<std::string>{"chars [x] @2", "start a @2"}));
    // Tags are not matched and names are not checked: an end tag may come first, and an empty name
    // leaves two blanks in the log line.
    EXPECT_EQ(events(kHead + "</b><>"), (std::vector<std::string>{"end b @2", "start  @2"}));
}

TEST(XmlSaxReader, Errors) {
    for (const std::string truncated : {"<a>text", "<a", "<a x='1'", "<!-- x", "<a>&am"})
        expectSaxError(kHead + truncated, "Read_error");
    // A slash without ">" directly after it is a "Syntax error" here, whereas the tree reader
    // calls it Bad_attribute.
    for (const std::string bad : {"<!x>", "<!-x>", "<a/ >"}) expectSaxError(kHead + bad, "Syntax error");
    expectSaxError(kHead + "<a x y>", "Bad_attribute");
    expectSaxError(kHead + "<a>&bad;</a>", "Bad_entity_reference");
}

// A stream buffer over a text that hands it out in get areas of chunk bytes, or, for a
// chunk of 0, without a get area, one byte a call.
class ChunkBuf : public std::streambuf {
public:
    ChunkBuf(const std::string& text, std::size_t chunk) : text_(text), chunk_(chunk) {}
    // The bytes taken from the buffer so far.
    std::size_t taken() const { return position_ - static_cast<std::size_t>(egptr() - gptr()); }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (position_ >= text_.size()) return traits_type::eof();
        // Peeking must not consume, so position_ stays; uflow moves it on.
        if (chunk_ == 0) return traits_type::to_int_type(text_[position_]);
        // The last area may be shorter: 10 bytes in chunks of 7 come as 7 and then 3.
        const std::size_t n = std::min(chunk_, text_.size() - position_);
        char* p = text_.data() + position_;
        // The get area points straight into text_, so this object must stay in place while a
        // stream reads from it.
        setg(p, p, p + n);
        position_ += n;
        return traits_type::to_int_type(*p);
    }
    // The base version takes the byte by advancing the get pointer, which needs a get area. With a
    // chunk of 0 there is none, so the byte is taken by moving position_.
    int_type uflow() override {
        if (chunk_ != 0) return std::streambuf::uflow();
        if (position_ >= text_.size()) return traits_type::eof();
        return traits_type::to_int_type(text_[position_++]);
    }

private:
    std::string text_;
    std::size_t chunk_;
    std::size_t position_ = 0;
};

// Records every event with the bytes its handler saw taken from the stream.
class PositionRecorder : public Recorder {
public:
    explicit PositionRecorder(const ChunkBuf& buf) : buf_(buf) {}
    void startElement(const std::string& name, const std::map<std::string, std::string>& attributes,
                      int line) override {
        Recorder::startElement(name, attributes, line);
        mark();
    }
    void endElement(const std::string& name, int line) override {
        Recorder::endElement(name, line);
        mark();
    }
    void characters(const std::string& text, int line) override {
        Recorder::characters(text, line);
        mark();
    }
    void emptyElement(const std::string& name, const std::map<std::string, std::string>& attributes,
                      int line) override {
        Recorder::emptyElement(name, attributes, line);
        mark();
    }

private:
    // Appends to the line that the base class has just pushed, so it must run after the Recorder
    // call. The buffer is held by reference and has to outlive the recorder.
    void mark() { log.back() += " #" + std::to_string(buf_.taken()); }
    const ChunkBuf& buf_;
};

// Appends to out in depth-first order. An element's whole text comes before its children, so where
// the text stood between them does not show.
void dumpTree(const XMLElement& e, std::string& out) {
    out += "<" + e.getTag();
    for (int i = 0; i < e.getNAttributes(); ++i)
        out += " " + e.getAttribute(i).first + "=" + e.getAttribute(i).second;
    out += ">" + e.getValue();
    for (int i = 0; i < e.getNChildren(); ++i) dumpTree(e.getChild(i), out);
    out += "</>";
}

// What either reader made of a document: the tree or events, or the error with its
// position, and the bytes taken from the stream afterwards.
std::string readingOf(const std::string& doc, std::size_t chunk, bool tree) {
    ChunkBuf buf(doc, chunk);
    std::istream in(&buf);
    std::string out;
    try {
        if (tree) {
            XMLParser parser(in);
            dumpTree(parser.parse().getRoot(), out);
        } else {
            XmlSaxReader reader(in);
            PositionRecorder recorder(buf);
            // The events reported before an error are part of the result, so they are written out
            // first; the rethrow then lets the outer handler add the error and its position.
            try {
                reader.parse(recorder);
            } catch (...) {
                for (const std::string& line : recorder.log) out += line + "\n";
                throw;
            }
            for (const std::string& line : recorder.log) out += line + "\n";
        }
    } catch (const qnbase::Exception& e) {
        out += "error " + param(e, "Type") + " " + param(e, "Line") + ":" + param(e, "Column");
    }
    // The stream's state bits are compared too, so a reading that sets the end or fail flag
    // differently shows up as a difference.
    return out + " taken " + std::to_string(buf.taken()) + " state " + std::to_string(in.rdstate());
}

// The readers take bytes in place from a stream buffer's get area and fetch again at its
// end; a buffer without a get area is read a byte a call. Every way must read alike, leave
// the stream where the reading ended and let a handler see the stream where its event ended.
TEST(XMLReader, ReadsAlikeWhateverTheStreamBufferHandsOut) {
    // The first three documents read to the end in both readers. The others cover a bad attribute,
    // a wrong end tag, and input that stops in text or in a quoted value. The 300 letters span
    // several get areas even at the largest small chunk, 64.
    const std::vector<std::string> docs = {
        "<a x=\"1\" yy = 'two words'>hello\r\nworld &amp; more<b/><c k='&lt;v'>t</c>\rtail</a> after",
        "\n<a y='2' x=\"1\" y='3'>\n<!-- c -> -- --><b/><c />t &lt; u <!---->\n</a>\n",
        "<root>&#65;&#x42; <long>" + std::string(300, 'z') + "</long><e></e></root>",
        "<a><b x y></b></a>",
        "<a><b>text</c></a>",
        "<a>text and more",
        "<a x='unterminated",
    };
    for (const std::string& body : docs) {
        for (bool tree : {true, false}) {
            SCOPED_TRACE(body + (tree ? " (tree)" : " (events)"));
            // A chunk of 1 << 20 is larger than these documents, so the whole text lies in one get
            // area. That reading is the reference for the others.
            const std::string whole = readingOf(kHead + body, 1 << 20, tree);
            for (std::size_t chunk : {0, 1, 2, 3, 7, 64}) {
                SCOPED_TRACE(chunk);
                EXPECT_EQ(readingOf(kHead + body, chunk, tree), whole);
            }
        }
    }
    // The tree reader stops right after the root's end tag.
    EXPECT_NE(readingOf(kHead + "<a>x</a> after", 3, true).find(" taken " + std::to_string(kHead.size() + 8) + " "),
              std::string::npos);
}

// A handler that takes a byte from the stream itself at every start tag: the reader goes on
// after it, as it would with any buffer, and a handler that throws leaves the stream there.
TEST(XmlSaxReader, GoesOnWhereAHandlerLeftTheStream) {
    class Taker : public Recorder {
    public:
        Taker(std::istream& in, bool fail) : in_(in), fail_(fail) {}
        void startElement(const std::string& name, const std::map<std::string, std::string>& attributes,
                          int line) override {
            Recorder::startElement(name, attributes, line);
            // This takes the byte right after the start tag. It works only if the reader has
            // brought the stream up to that point before the call, and fetches its position anew
            // afterwards.
            log.back() += " took " + std::string(1, static_cast<char>(in_.get()));
            if (fail_) throw std::runtime_error("stop");
        }

    private:
        std::istream& in_;
        bool fail_;
    };
    const std::string doc = kHead + "<a>xy<b>zw</b></a>";
    std::vector<std::string> first;
    // The values are spelled as std::size_t because an initializer list in a range for needs one
    // common type.
    for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
        SCOPED_TRACE(chunk);
        ChunkBuf buf(doc, chunk);
        std::istream in(&buf);
        XmlSaxReader reader(in);
        Taker taker(in, false);
        reader.parse(taker);
        // The handler swallows x and z, so the reader reports just the y and the w that follow
        // them.
        EXPECT_EQ(taker.log, (std::vector<std::string>{"start a @2 took x", "chars [y] @2", "start b @2 took z",
                                                       "chars [w] @2", "end b @2", "end a @2"}));
        ChunkBuf failing(doc, chunk);
        std::istream failingIn(&failing);
        XmlSaxReader stopped(failingIn);
        Taker thrower(failingIn, true);
        EXPECT_THROW(stopped.parse(thrower), std::runtime_error);
        // The 4 bytes are "<a>" and the one that the handler took before it threw.
        EXPECT_EQ(failing.taken(), kHead.size() + 4);
    }
}

TEST(XMLElement, CopiesShareListsOnceTheyExist) {
    XMLElement a;
    a.setTag("a");
    // At this point a has no child list to share, so the child added next does not appear in
    // before.
    XMLElement before = a;
    a.addChild(XMLElement());
    EXPECT_EQ(before.getNChildren(), 0);
    // Now the child list exists and is shared: the child added through after is the second one in
    // a. The attribute list does not exist yet and the value is not shared, so those two changes
    // stay in after.
    XMLElement after = a;
    after.addChild(XMLElement());
    after.addAttribute("k", "v");
    after.setValue("changed");
    EXPECT_EQ(a.getNChildren(), 2);
    EXPECT_EQ(a.getNAttributes(), 0);
    EXPECT_EQ(a.getValue(), "");
}

TEST(XMLElement, Write) {
    XMLElement a;
    a.setTag("a");
    std::ostringstream leaf;
    leaf << a;
    EXPECT_EQ(leaf.str(), "<a/>\n");

    XMLElement b;
    b.setTag("b");
    a.addChild(b);
    std::ostringstream nested;
    nested << a;
    EXPECT_EQ(nested.str(), "<a>\n  <b/>\n</a>\n");

    XMLElement c;
    c.setTag("c");
    // The writer drops the blanks and the line end around the value, as the expected text below
    // shows.
    c.setValue("  x < y & z\n");
    c.addAttribute("q", "\"'<>&");
    c.addChild(a);
    std::ostringstream doc;
    doc << XMLTree(c, "1.0", "UTF-8");
    EXPECT_EQ(doc.str(), kHead + "<c q=\"&quot;&apos;&lt;&gt;&amp;\">x &lt; y &amp; z\n  <a>\n    <b/>\n  </a>\n</c>\n\n");

    const XMLElement back = parseTree(doc.str()).getRoot();
    EXPECT_EQ(back.getAttribute(0).second, "\"'<>&");
    // The value does not come back unchanged, because the writer's layout becomes part of the
    // text: "\n  " before the child and "\n" after it are added to "x < y & z".
    EXPECT_EQ(back.getValue(), "x < y & z\n  \n");
    EXPECT_EQ(back.getChild(0).getChild(0).getTag(), "b");
}

TEST(XmlSaxReader, TruncatedDocumentsEndAfterATagOrFail) {
    const std::string doc = kHead + "<a k='v'>\n  <b/>text &amp; more<!-- note --></a>";
    const std::vector<std::string> all = events(doc);
    // Tries each cut from the bare header up to one byte short of the full document.
    for (std::size_t n = kHead.size(); n < doc.size(); ++n) {
        const std::string prefix = doc.substr(0, n);
        SCOPED_TRACE(prefix);
        std::istringstream in(prefix);
        XmlSaxReader reader(in);
        Recorder recorder;
        try {
            reader.parse(recorder);
            // A normal end comes only right after a tag or comment.
            const char last = prefix.find_last_not_of(" \n") == std::string::npos
                                  ? ' '
                                  : prefix[prefix.find_last_not_of(" \n")];
            EXPECT_EQ(last, '>');
        } catch (const qnbase::Exception& e) {
            expectParseError(e, "Read_error");
        }
        // The size is asserted first because std::equal takes its length from the first range and
        // would otherwise read past the end of all.
        ASSERT_LE(recorder.log.size(), all.size());
        // A cut document must report a leading part of the full event list, so text that was cut
        // off must not be reported as a shorter piece.
        EXPECT_TRUE(std::equal(recorder.log.begin(), recorder.log.end(), all.begin()));
    }
}

XMLElement randomElement(std::mt19937& rng, int depth) {
    static const std::vector<std::string> tags = {"a", "node", "x-1", "_p.q", "\xC3\xBC"};
    XMLElement e;
    e.setTag(tags[rng() % tags.size()]);
    e.setValue(xmlpeer::randomText(rng));
    // The names k0 and k1 differ, since XML forbids repeating an attribute within a tag.
    const int nAttributes = static_cast<int>(rng() % 3);
    for (int i = 0; i < nAttributes; ++i) e.addAttribute("k" + std::to_string(i), xmlpeer::randomText(rng));
    // The root has depth 0 and elements at depth 3 get no children, so a tree has at most four
    // levels and 1 + 3 + 9 + 27 = 40 elements.
    const int nChildren = depth < 3 ? static_cast<int>(rng() % 4) : 0;
    for (int i = 0; i < nChildren; ++i) e.addChild(randomElement(rng, depth + 1));
    return e;
}

// The structure that a conforming parser sees in what the writer wrote for e.
void dump(const XMLElement& e, int depth, std::string& out) {
    using namespace xmlpeer;
    // Names and texts go out in hex, so that line ends and blanks in them cannot disturb the line
    // format; "a" becomes 61.
    out += "E " + std::to_string(depth) + " " + hex(e.getTag()) + " " +
           hex(strip(normaliseLineEnds(qnutil::trim(e.getValue())))) + "\n";
    for (int i = 0; i < e.getNAttributes(); ++i) {
        // A parser turns line ends into LF first and then TAB and LF in attribute values into
        // blanks. The order matters: "a\r\nb" must become "a b" with a single blank.
        std::string v = normaliseLineEnds(e.getAttribute(i).second);
        for (char& c : v)
            if (c == '\t' || c == '\n') c = ' ';
        out += "A " + hex(e.getAttribute(i).first) + " " + hex(v) + "\n";
    }
    for (int i = 0; i < e.getNChildren(); ++i) dump(e.getChild(i), depth + 1, out);
}

TEST(XMLElement, WrittenDocumentsPassXmllintAndPython) {
    // The fixed seed gives the same documents on each run, so the k in a failure's trace
    // identifies one of them.
    std::mt19937 rng(11);
    for (int k = 0; k < 25; ++k) {
        SCOPED_TRACE(k);
        const XMLElement root = randomElement(rng, 0);
        std::ostringstream os;
        os << XMLTree(root, "1.0", "UTF-8");
        const std::string path = xmlpeer::tempPath();
        xmlpeer::writeFile(path, os.str());
        int status = 0;
        // The error output is merged into the text that run returns, so the failure message can
        // show what xmllint complained about.
        const std::string lint = xmlpeer::run("xmllint --noout " + path + " 2>&1", status);
        EXPECT_EQ(status, 0) << lint << os.str();
        const std::string seen = xmlpeer::run(xmlpeer::oracle() + " xml " + path, status);
        ASSERT_EQ(status, 0);
        std::string expected;
        dump(root, 0, expected);
        EXPECT_EQ(seen, expected) << os.str();
        std::remove(path.c_str());
    }
}

}  // namespace
