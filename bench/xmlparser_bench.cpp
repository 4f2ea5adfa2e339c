// The XML readers on a 50 MB element-tree document: XmlSaxReader against expat's event
// parser and XMLParser's tree against pugixml's DOM parse, both over the document in memory.
#include "xmlparser.h"

#include <expat.h>
#include <pugixml.hpp>

#include <sstream>
#include <streambuf>
#include <string>

#include "bench_ratio.h"
#include "elemtree.h"

namespace {

// Nodes of a finite-element model as an element tree, serialized until 50 MB are reached.
const std::string& document() {
    // Built once, at the first call, which each benchmark makes before its timed loop.
    static const std::string doc = [] {
        ElemTree nodes;
        std::ostringstream probe;
        int n = 0;
        for (; n < 200000; ++n) {
            ElemTree& node = nodes[n];
            node["id"] = n;
            // The characters & and < cannot stand raw in XML text, so each name makes the readers
            // deal with escapes. For n = 1000 the name is "node_23 & <part 12>".
            node["name"] = std::string("node_") + std::to_string(n % 977) + " & <part " + std::to_string(n % 13) + ">";
            node["x"] = n * 0.001;
            // n + 1 keeps the first node from dividing by zero.
            node["y"] = 1.0 / (n + 1);
            node["tags"][0] = std::string("fixed");
            node["tags"][1] = n % 7;
        }
        ElemTree model;
        model["nodes"] = nodes;
        model["title"] = std::string("benchmark model");
        std::ostringstream os;
        model.serialize(os, true);
        return os.str();
    }();
    return doc;
}

// A read-only stream buffer over a string, so that no run copies the document.
class MemoryBuf : public std::streambuf {
public:
    // setg takes non-const pointers, hence the cast; only a get area is set, and nothing here
    // writes through it. The base class reports end of file once the area is used up and refuses
    // seeks. The string must outlive the buffer and stay unchanged.
    explicit MemoryBuf(const std::string& s) {
        char* p = const_cast<char*>(s.data());
        setg(p, p, p + s.size());
    }
};

// Handlers that only count, so that the time measured is almost all parsing. Both SAX benchmarks
// use it, but the event totals need not agree: an empty element is one event here, while expat
// reports a start and an end for it.
class Counter : public IXMLSaxParser {
public:
    void startElement(const std::string&, const std::map<std::string, std::string>&, int) override { ++events; }
    void endElement(const std::string&, int) override { ++events; }
    void characters(const std::string& text, int) override { bytes += text.size(); }
    void emptyElement(const std::string&, const std::map<std::string, std::string>&, int) override { ++events; }
    long events = 0;
    long bytes = 0;
};

void BM_Sax_ours(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        // Parsing uses up the buffer, so each iteration needs a new one; making it only sets
        // pointers.
        MemoryBuf buf(doc);
        std::istream in(&buf);
        XmlSaxReader reader(in);
        Counter counter;
        reader.parse(counter);
        benchmark::DoNotOptimize(counter.events);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void XMLCALL expatStart(void* data, const XML_Char*, const XML_Char**) {
    // The cast is valid because the user data was set from a Counter pointer, the same type as
    // here.
    ++static_cast<Counter*>(data)->events;
}
void XMLCALL expatEnd(void* data, const XML_Char*) {
    ++static_cast<Counter*>(data)->events;
}
// Expat may deliver one run of text in several pieces, not null-terminated, so the lengths are
// summed.
void XMLCALL expatText(void* data, const XML_Char*, int len) {
    static_cast<Counter*>(data)->bytes += len;
}

void BM_Sax_peer(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        // An expat parser takes no more input after its final buffer, so each iteration creates
        // one, and that cost is in the time.
        XML_Parser parser = XML_ParserCreate(nullptr);
        Counter counter;
        XML_SetUserData(parser, &counter);
        XML_SetElementHandler(parser, expatStart, expatEnd);
        XML_SetCharacterDataHandler(parser, expatText);
        // XML_Parse takes an int length, so the document must stay below 2^31 bytes. The last
        // argument marks the buffer as final, which makes an unclosed element an error.
        if (XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(counter.events);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void BM_Tree_ours(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        MemoryBuf buf(doc);
        std::istream in(&buf);
        XMLParser parser(in);
        // The tree is built and destroyed within the iteration, as is the pugixml document in the
        // peer, so both times include freeing the nodes.
        XMLTree tree = parser.parse();
        benchmark::DoNotOptimize(tree.getRoot().getNChildren());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void BM_Tree_peer(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        pugi::xml_document tree;
        // load_buffer parses a private copy, which leaves the shared document intact for the next
        // iteration; the time includes that copy.
        if (!tree.load_buffer(doc.data(), doc.size())) state.SkipWithError("pugixml failed");
        benchmark::DoNotOptimize(tree.first_child());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

}  // namespace

// Each parse of so large a document is slow, so a minimum of two seconds lets more iterations
// enter the average.
BENCHMARK(BM_Sax_ours)->Name("Sax/ours")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Sax_peer)->Name("Sax/peer")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Tree_ours)->Name("Tree/ours")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Tree_peer)->Name("Tree/peer")->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    return tvbench::runWithRatios(argc, argv);
}
