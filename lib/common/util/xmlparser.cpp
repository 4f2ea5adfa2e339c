// The XML reader and writer: elements, trees, the tree reader and the event reader.
#include "xmlparser.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "exception.h"
#include "linereader.h"
#include "stringutil.h"

namespace {

// The get area of any stream buffer, reached through the protected members that a derived
// class may name.
struct GetArea : std::streambuf {
    static const char* next(std::streambuf& sb) { return (sb.*&GetArea::gptr)(); }
    static const char* end(std::streambuf& sb) { return (sb.*&GetArea::egptr)(); }
    static void take(std::streambuf& sb, std::ptrdiff_t count) {
        while (count > 0) {
            const int step = static_cast<int>(std::min<std::ptrdiff_t>(count, std::numeric_limits<int>::max()));
            (sb.*&GetArea::gbump)(step);
            count -= step;
        }
    }
};

}  // namespace

XMLElement::~XMLElement() = default;

void XMLElement::addAttribute(const std::string& name, const std::string& value) {
    if (!attributes_) attributes_ = std::make_shared<qnvec::Vector<Attribute>>();
    attributes_->emplace_back(name, value);
}

void XMLElement::addChild(const XMLElement& child) {
    if (!children_) children_ = std::make_shared<qnvec::Vector<XMLElement>>();
    children_->push_back(child);
}

void XMLElement::addChild(XMLElement&& child) {
    if (!children_) children_ = std::make_shared<qnvec::Vector<XMLElement>>();
    children_->push_back(std::move(child));
}

int XMLElement::getNAttributes() const {
    return attributes_ ? static_cast<int>(attributes_->size()) : 0;
}

int XMLElement::getNChildren() const {
    return children_ ? static_cast<int>(children_->size()) : 0;
}

const XMLElement::Attribute& XMLElement::getAttribute(int i) const {
    return (*attributes_)[i];
}

const XMLElement& XMLElement::getChild(int i) const {
    return (*children_)[i];
}

void XMLElement::write(std::ostream& os, const std::string& indent) const {
    os << indent << '<' << tag_;
    for (int i = 0; i < getNAttributes(); ++i) {
        const Attribute& a = (*attributes_)[i];
        os << ' ' << qnutil::xmlEscape(a.first) << "=\"" << qnutil::xmlEscape(a.second) << '"';
    }
    const int nChildren = getNChildren();
    if (!value_.empty() || nChildren > 0) {
        os << '>' << qnutil::xmlEscape(qnutil::trim(value_));
        if (nChildren > 0) {
            os << '\n';
            const std::string inner = indent + "  ";
            for (const XMLElement& child : *children_) child.write(os, inner);
            os << indent;
        }
        os << "</" << tag_ << '>';
    } else {
        os << "/>";
    }
    os << '\n';
}

std::ostream& operator<<(std::ostream& os, const XMLElement& element) {
    element.write(os, "");
    return os;
}

XMLTree::XMLTree(const XMLElement& root, const std::string& version, const std::string& encoding)
    : root_(root), version_(version), encoding_(encoding) {}

void XMLTree::write(std::ostream& os) const {
    os << "<?xml version=\"" << version_ << "\" encoding=\"" << encoding_ << "\"?>\n";
    root_.write(os, "");
    os << '\n';
}

std::ostream& operator<<(std::ostream& os, const XMLTree& tree) {
    tree.write(os);
    return os;
}

XMLReader::XMLReader(std::istream& in) : in_(in) {}

void XMLReader::throwError(const char* type) const {
    QN_THROW("XML_parse_error", qnbase::StringParams{{"Type", type},
                                                     {"Line", qnutil::toString(line())},
                                                     {"Column", qnutil::toString(column_)}});
}

// Records the end of input on the stream; a stream that throws on its state is not let throw.
void XMLReader::markEnd(std::ios::iostate state) {
    try {
        in_.setstate(state);
    } catch (...) {
    }
}

// The name up to ";" is read byte by byte without decoding; a "&" inside it or a name
// longer than kMaxReferenceLength is refused, so no reference can nest or run on.
char XMLReader::decodeReference() {
    char name[kMaxReferenceLength];
    int length = 0;
    for (;;) {
        const char c = static_cast<char>(rawByte());
        advance(c);
        if (c == ';') break;
        if (c == '&' || length == kMaxReferenceLength) throwError("Bad_entity_reference");
        name[length++] = c;
    }
    const std::string_view n(name, length);
    if (n == "amp") return '&';
    if (n == "lt") return '<';
    if (n == "gt") return '>';
    if (n == "apos") return '\'';
    if (n == "quot") return '"';
    if (n.empty() || n[0] != '#') throwError("Bad_entity_reference");
    if (n.size() > 1 && n[1] == 'x') {
        std::size_t from = 2;
        while (from < n.size() && isSpace(n[from])) ++from;
        std::size_t to = from;
        while (to < n.size() && !isSpace(n[to])) ++to;
        if (to == from) throwError("Bad_entity_reference");
        return static_cast<char>(qnutil::parseHexInt(std::string(n.substr(from, to - from))));
    }
    std::size_t from = 1;
    while (from < n.size() && isSpace(n[from])) ++from;
    bool negative = false;
    if (from < n.size() && (n[from] == '+' || n[from] == '-')) negative = n[from++] == '-';
    // Digits as stream extraction reads them: the value must fit an int, trailing bytes ignored.
    long long value = 0;
    const char* begin = n.data() + from;
    const char* end = n.data() + n.size();
    if (begin == end || *begin < '0' || *begin > '9') throwError("Bad_entity_reference");
    if (std::from_chars(begin, end, value).ec != std::errc()) throwError("Bad_entity_reference");
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throwError("Bad_entity_reference");
    return static_cast<char>(static_cast<unsigned char>(value & 0xFF));
}

XMLReader::Char XMLReader::readChar() {
    return next();
}

XMLReader::Char XMLReader::readIgnoreSpace() {
    return nextNonSpace();
}

XMLReader::Buffer& XMLReader::buffer(int depth) {
    while (static_cast<int>(buffers_.size()) <= depth) buffers_.emplace_back();
    return buffers_[depth];
}

std::string XMLReader::toString(const Buffer& buffer) {
    return pooled(pool_.getHandle(buffer));
}

// The bytes of the get area are taken in place; a buffer without one hands out a byte a call.
int XMLReader::refill() {
    sync();
    std::streambuf* sb = in_.rdbuf();
    if (sb && in_.good() && sb->sgetc() != std::char_traits<char>::eof()) {
        const char* next = GetArea::next(*sb);
        const char* end = GetArea::end(*sb);
        if (next != end) {
            cursor_ = next + 1;
            limit_ = end;
            return static_cast<unsigned char>(*next);
        }
        const int b = sb->sbumpc();
        if (b != std::char_traits<char>::eof()) return b;
    }
    markEnd(std::ios::eofbit | std::ios::failbit);
    throwError("Read_error");
}

void XMLReader::sync() {
    if (cursor_ != nullptr) GetArea::take(*in_.rdbuf(), cursor_ - GetArea::next(*in_.rdbuf()));
    cursor_ = nullptr;
    limit_ = nullptr;
}

void XMLReader::handOver() {
    handedOver_ = true;
    if (cursor_ == nullptr) return;
    GetArea::take(*in_.rdbuf(), cursor_ - GetArea::next(*in_.rdbuf()));
}

void XMLReader::takeOver() {
    handedOver_ = false;
    std::streambuf* sb = in_.rdbuf();
    if (cursor_ != nullptr && (!sb || !in_.good() || GetArea::next(*sb) != cursor_ || GetArea::end(*sb) != limit_)) {
        cursor_ = nullptr;
        limit_ = nullptr;
    }
}

template <class Stop> void XMLReader::scanRun(Buffer& buffer, Stop stop) {
    const char* const start = cursor_;
    const char* p = start;
    while (p != limit_ && *p != '&' && *p != '\n' && *p != '\r' && !stop(*p)) ++p;
    if (p == start) return;
    // Short runs (most names and values) go byte by byte; longer ones are grown by resize and
    // filled by memcpy: with an allocator of its own the vector's range insert copies byte
    // by byte, and resize costs a call and a memset.
    const std::size_t n = static_cast<std::size_t>(p - start);
    if (n <= 16) {
        for (const char* q = start; q != p; ++q) buffer.push_back(*q);
    } else {
        const std::size_t old = buffer.size();
        buffer.resize(old + n);
        std::memcpy(buffer.data() + old, start, n);
    }
    column_ += static_cast<int>(p - start);
    previous_ = p[-1];
    cursor_ = p;
}

int XMLReader::peekFetching() {
    sync();
    std::streambuf* sb = in_.rdbuf();
    return sb && in_.good() ? sb->sgetc() : std::char_traits<char>::eof();
}

bool XMLReader::atEndFetching() {
    if (!in_.good() || peek() != std::char_traits<char>::eof()) return false;
    markEnd(std::ios::eofbit);
    return true;
}

void XMLReader::readHeader(const std::string& version, const std::string& encoding) {
    const std::string expected = "<?xml version=\"" + version + "\" encoding=\"" + encoding + "\"?>";
    std::string line;
    if (!qnGetline(in_, line) || line != expected) QN_THROW("XML header error");
    line_ = 2;
    column_ = 1;
    previous_ = ' ';
}

std::string XMLReader::readAttribute(int depth, Char& current) {
    Buffer& buf = buffer(depth);
    buf.clear();
    buf.push_back(current.c);
    const auto endsName = [](char b) { return b == '=' || isSpace(b); };
    scanRun(buf, endsName);
    Char c = next();
    while (!c.is('=') && !(isSpace(c.c) && !c.ref)) {
        buf.push_back(c.c);
        scanRun(buf, endsName);
        c = next();
    }
    if (isSpace(c.c) && !c.ref) c = nextNonSpace();
    if (!c.is('=')) throwError("Bad_attribute");
    c = nextNonSpace();
    std::string name = toString(buf);
    if (!c.is('"') && !c.is('\'')) throwError("Bad_attribute");
    const char quote = c.c;
    buf.clear();
    const auto endsValue = [quote](char b) { return b == quote; };
    for (c = next(); !c.is(quote); c = next()) {
        buf.push_back(c.c);
        scanRun(buf, endsValue);
    }
    current = nextNonSpace();
    return name;
}

XMLTree XMLParser::parse() {
    readHeader("1.0", "UTF-8");
    pending_.clear();
    XMLElement root;
    try {
        while (!next().is('<')) {
        }
        readElement(0, root);
    } catch (...) {
        sync();
        throw;
    }
    sync();
    return XMLTree(root, "1.0", "UTF-8");
}

void XMLParser::readElement(int depth, XMLElement& element) {
    if (depth >= kMaxDepth) throwError("Nesting_too_deep");
    Buffer& buf = buffer(depth);
    buf.clear();
    const auto endsTag = [](char b) { return b == '/' || b == '>' || isSpace(b); };
    Char c = next();
    while (!c.is('/') && !c.is('>') && !(isSpace(c.c) && !c.ref)) {
        buf.push_back(c.c);
        scanRun(buf, endsTag);
        c = next();
    }
    if (buf.empty()) throwError("Empty_tag");
    // Each element keeps a string of its own, so the tag is copied from the buffer.
    element.tag_.assign(buf.data(), buf.size());

    if (isSpace(c.c) && !c.ref) c = nextNonSpace();
    while (!c.is('>')) {
        if (c.is('/')) {
            if (!next().is('>')) throwError("Bad_attribute");
            return;
        }
        const std::string name = readAttribute(depth, c);
        element.addAttribute(name, text(buf));
    }

    buf.clear();
    const std::size_t firstChild = pending_.size();
    const auto endsText = [](char b) { return b == '<'; };
    for (;;) {
        if (!buf.empty()) scanRun(buf, endsText);
        c = next();
        if (c.is('<')) {
            if (peek() == '/') break;
            XMLElement child;
            readElement(depth + 1, child);
            pending_.push_back(std::move(child));
            continue;
        }
        if (buf.empty() && isSpace(c.c)) continue;
        buf.push_back(c.c);
    }
    element.value_.assign(buf.data(), buf.size());
    if (pending_.size() > firstChild) {
        const auto from = std::make_move_iterator(pending_.begin() + static_cast<std::ptrdiff_t>(firstChild));
        const auto to = std::make_move_iterator(pending_.end());
        if (element.children_)
            element.children_->insert(element.children_->end(), from, to);
        else
            element.children_ = std::make_shared<qnvec::Vector<XMLElement>>(from, to);
        pending_.erase(from.base(), to.base());
    }

    next();
    buf.clear();
    const auto endsEndTag = [](char b) { return b == '>'; };
    for (c = next(); !c.is('>'); c = next()) {
        buf.push_back(c.c);
        scanRun(buf, endsEndTag);
    }
    if (std::string_view(buf.data(), buf.size()) != element.tag_) throwError("Start_and_end_tags_do_not_match");
}

// The stream buffer is brought to the reader's position before every handler call, so that a
// handler sees the stream where the event ended.
void XmlSaxReader::parse(IXMLSaxParser& handler) {
    readHeader("1.0", "UTF-8");
    Buffer& buf = buffer(0);
    std::map<std::string, std::string> attributes;
    // Names are handed over from a string of their own (the attributes reuse the buffer).
    std::string name;
    const auto endsText = [](char b) { return b == '<'; };
    const auto endsName = [](char b) { return b == '/' || b == '>' || isSpace(b); };
    try {
        Char c = nextNonSpace();
        for (;;) {
            if (!c.is('<')) {
                buf.clear();
                while (!c.is('<')) {
                    buf.push_back(c.c);
                    scanRun(buf, endsText);
                    c = next();
                }
                handOver();
                handler.characters(text(buf), line());
                takeOver();
                continue;
            }
            attributes.clear();
            c = next();
            if (c.is('!')) {
                if (!next().is('-') || !next().is('-')) throwError("Syntax error");
                int dashes = 2;
                for (;;) {
                    const Char d = next();
                    if (d.is('>') && dashes >= 2) break;
                    dashes = d.is('-') ? dashes + 1 : 0;
                }
            } else {
                const bool endTag = c.is('/');
                if (endTag) c = next();
                buf.clear();
                while (!c.is('/') && !c.is('>') && !(isSpace(c.c) && !c.ref)) {
                    buf.push_back(c.c);
                    scanRun(buf, endsName);
                    c = next();
                }
                name.assign(buf.data(), buf.size());
                if (isSpace(c.c) && !c.ref) {
                    c = nextNonSpace();
                    while (!c.is('/') && !c.is('>')) {
                        std::string attribute = readAttribute(0, c);
                        if (attributes.find(attribute) == attributes.end())
                            attributes.emplace(std::move(attribute), text(buf));
                    }
                }
                handOver();
                if (c.is('>')) {
                    if (endTag)
                        handler.endElement(name, line());
                    else
                        handler.startElement(name, attributes, line());
                    takeOver();
                } else {
                    handler.emptyElement(name, attributes, line());
                    takeOver();
                    if (!next().is('>')) throwError("Syntax error");
                }
            }
            // End of input between tokens ends the document; inside a reference it does not.
            do {
                if (atEnd()) return;
                c = next();
            } while (isSpace(c.c));
        }
    } catch (...) {
        // A handler that threw may have moved the stream first.
        if (handedOver()) takeOver();
        sync();
        throw;
    }
}
