// A small byte-oriented XML reader and writer: XMLElement, XMLTree, XMLReader, XMLParser,
// XmlSaxReader and the event handler IXMLSaxParser.
#pragma once

#include <deque>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "qnstringpool.h"
#include "qnvecalloc.h"
#include "tvutil_export.h"

// One element: tag, value (its text), attributes in order and children in order. The two
// lists are held through shared pointers and created on the first addition: copies copy
// tag and value and share the lists, so an addition through one copy is seen by the other
// once the list exists. Bytes are kept as they are; no encoding is interpreted.
class TVUTIL_API XMLElement {
public:
    using Attribute = std::pair<std::string, std::string>;

    XMLElement() = default;
    XMLElement(const XMLElement& other) = default;
    XMLElement(XMLElement&& other) noexcept = default;
    XMLElement& operator=(const XMLElement& other) = default;
    XMLElement& operator=(XMLElement&& other) noexcept = default;
    ~XMLElement();

    // Appends a pair; repeated names are kept in order.
    void addAttribute(const std::string& name, const std::string& value);
    // Appends a copy of child, which shares child's own lists.
    void addChild(const XMLElement& child);
    void addChild(XMLElement&& child);

    int getNAttributes() const;
    int getNChildren() const;
    // Entry i, for i in [0, count); the index is not checked.
    const Attribute& getAttribute(int i) const;
    const XMLElement& getChild(int i) const;

    std::string getTag() const { return tag_; }
    std::string getValue() const { return value_; }
    void setTag(const std::string& tag) { tag_ = tag; }
    void setValue(const std::string& value) { value_ = value; }

    // Writes the element with the given indent: attribute names and values and the trimmed
    // value escaped, children indented by two more blanks, "<tag/>" when the element has
    // neither value nor children; each element ends with a line feed.
    void write(std::ostream& os, const std::string& indent) const;

private:
    friend class XMLParser;

    std::string tag_;
    std::string value_;
    std::shared_ptr<qnvec::Vector<Attribute>> attributes_;
    std::shared_ptr<qnvec::Vector<XMLElement>> children_;
};

TVUTIL_API std::ostream& operator<<(std::ostream& os, const XMLElement& element);

// A document: the root element with the version and encoding of its declaration.
class TVUTIL_API XMLTree {
public:
    XMLTree(const XMLElement& root, const std::string& version, const std::string& encoding);

    const XMLElement& getRoot() const { return root_; }

    // Writes the declaration line with the tree's version and encoding, the root and one
    // more line feed.
    void write(std::ostream& os) const;

private:
    XMLElement root_;
    std::string version_;
    std::string encoding_;
};

TVUTIL_API std::ostream& operator<<(std::ostream& os, const XMLTree& tree);

// Event handler of XmlSaxReader. line is the reader's line at the moment of the call.
class TVUTIL_API IXMLSaxParser {
public:
    virtual void startElement(const std::string& name, const std::map<std::string, std::string>& attributes,
                              int line) = 0;
    virtual void endElement(const std::string& name, int line) = 0;
    virtual void characters(const std::string& text, int line) = 0;
    virtual void emptyElement(const std::string& name, const std::map<std::string, std::string>& attributes,
                              int line) = 0;
    virtual ~IXMLSaxParser() = default;
};

// The reading layer shared by XMLParser and XmlSaxReader: characters with references
// decoded, attributes and the declaration line, over a stream that the caller owns and that
// outlives the reader. Accepted: the one declaration line
// <?xml version="1.0" encoding="UTF-8"?>, elements, attributes in either quote, text, the
// references &amp; &lt; &gt; &apos; &quot; &#N; &#xH; (the low 8 bits of the number are
// the byte), and comments in the event reader. White space is blank, \t, \n, \v, \f, \r.
// Failures are qnbase::Exception: "XML header error" for the declaration line, otherwise
// "XML_parse_error" with "Type", "Line" and "Column"; a hexadecimal reference without a
// value throws "Cannot_convert_to_int" ("Value"). A failed parse cannot be resumed.
class TVUTIL_API XMLReader {
public:
    explicit XMLReader(std::istream& in);
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    // Elements nest at most this deep; a deeper one is the parse error "Nesting_too_deep".
    static constexpr int kMaxDepth = 1000;
    // Reference names are at most this long; a longer one is "Bad_entity_reference".
    static constexpr int kMaxReferenceLength = 64;

protected:
    // A byte and whether it came from a reference (such bytes are never markup).
    struct Char {
        char c;
        bool ref;
        bool is(char x) const { return c == x && !ref; }
    };
    using Buffer = qnvec::Vector<char>;

    Char readChar();
    Char readIgnoreSpace();
    // Reads one attribute whose name starts with current; returns the name and leaves the
    // value in buffer depth; current becomes the first byte after the value that is no
    // white space.
    std::string readAttribute(int depth, Char& current);
    void readHeader(const std::string& version, const std::string& encoding);
    [[noreturn]] void throwError(const char* type) const;
    std::string toString(const Buffer& buffer);
    // The pool handle of a buffer's text and the text of a handle; the reference is valid
    // until the next text is entered.
    int intern(const Buffer& buffer) { return pool_.getHandle(buffer); }
    const std::string& pooled(int handle) const { return pool_.getString(handle); }
    const std::string& pooled(const Buffer& buffer) { return pooled(intern(buffer)); }
    // A buffer's text in a string of the reader's own, for texts that seldom repeat (values
    // and text), which the pool would only fill; valid until the next call.
    const std::string& text(const Buffer& buffer) {
        text_.assign(buffer.data(), buffer.size());
        return text_;
    }
    Buffer& buffer(int depth);
    // The byte waiting in the stream without taking it; EOF when there is none.
    int peek() { return cursor_ != limit_ ? static_cast<unsigned char>(*cursor_) : peekFetching(); }
    // True, with the stream's end-of-file state set, when no byte is waiting.
    bool atEnd() { return cursor_ == limit_ && atEndFetching(); }
    // Hands the bytes taken so far back to the stream buffer, whose position is then the
    // reader's, and forgets the get area. The parsers call it when they return or throw.
    void sync();
    // Around a handler call: the stream buffer is brought to the reader's position, and the
    // get area is taken up again afterwards only if the handler left the stream as it was.
    void handOver();
    void takeOver();
    // Whether a handler call is under way (between handOver and takeOver).
    bool handedOver() const { return handedOver_; }
    // Appends to buffer the bytes that next() would deliver one by one, as long as none is
    // a reference, a line end or one for which stop is true, and none has to be fetched.
    template <class Stop> void scanRun(Buffer& buffer, Stop stop);
    int line() const { return line_; }

    static bool isSpace(char c) {
        return c == ' ' || (c >= '\t' && c <= '\r');
    }

    // The inline forms of readChar and readIgnoreSpace used by the parsers' loops.
    Char next();
    Char nextNonSpace();

private:
    int rawByte();
    int refill();
    int peekFetching();
    bool atEndFetching();
    void advance(char c);
    char decodeReference();
    // Sets state on the stream, never letting a stream that throws on its state throw.
    void markEnd(std::ios::iostate state);

    std::istream& in_;
    // The bytes of the stream buffer's get area not taken yet: the reader takes bytes here
    // and moves the buffer's own position only in sync.
    const char* cursor_ = nullptr;
    const char* limit_ = nullptr;
    bool handedOver_ = false;
    QnStringPool pool_;
    int line_ = 1;
    int column_ = 1;
    char previous_ = ' ';
    std::deque<Buffer> buffers_;
    std::string text_;
};

// Reads a document into an XMLTree: anything before the root's "<" and after its end is
// ignored. An element's value is its text with leading white space dropped, the texts
// between its children joined.
class TVUTIL_API XMLParser : public XMLReader {
public:
    explicit XMLParser(std::istream& in) : XMLReader(in) {}
    XMLTree parse();

protected:
    // Reads one element after its "<".
    void readElement(int depth, XMLElement& element);

private:
    // The children read so far of the elements being read, innermost last; an element's list
    // is made from its part, at its size, when its end tag is read.
    qnvec::Vector<XMLElement> pending_;
};

// Reports the markup of a document as events, checking neither nesting nor end-tag names.
// A repeated attribute keeps its first value. End of input right after a tag or comment
// ends the parse normally.
class TVUTIL_API XmlSaxReader : public XMLReader {
public:
    explicit XmlSaxReader(std::istream& in) : XMLReader(in) {}
    void parse(IXMLSaxParser& handler);
};

// The reading loop, inline so that the parsers take one byte without a call.
inline int XMLReader::rawByte() {
    if (cursor_ != limit_) [[likely]]
        return static_cast<unsigned char>(*cursor_++);
    return refill();
}

inline void XMLReader::advance(char c) {
    ++column_;
    if (c == '\n') {
        column_ = 1;
        if (previous_ != '\r') ++line_;
    } else if (c == '\r') {
        ++line_;
        column_ = 1;
    }
    previous_ = c;
}

inline XMLReader::Char XMLReader::next() {
    Char result{static_cast<char>(rawByte()), false};
    if (result.c == '&') [[unlikely]] {
        result.c = decodeReference();
        result.ref = true;
    }
    advance(result.c);
    return result;
}

inline XMLReader::Char XMLReader::nextNonSpace() {
    Char c = next();
    while (isSpace(c.c)) c = next();
    return c;
}
