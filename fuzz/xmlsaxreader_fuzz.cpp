// Fuzz target of the XML event reader: any input is reported or fails with qnbase::Exception.
#include <cstdint>
#include <sstream>
#include <string>

#include "exception.h"
#include "xmlparser.h"

namespace {

// Runs the input through XmlSaxReader as an in-memory stream, with a handler that only sums name
// lengths, text lengths and attribute counts. A qnbase::Exception is an accepted outcome, while
// any other exception leaves the entry point and ends the fuzz run.
class Counter : public IXMLSaxParser {
public:
    void startElement(const std::string& name, const std::map<std::string, std::string>& a, int) override {
        bytes += name.size() + a.size();
    }
    void endElement(const std::string& name, int) override { bytes += name.size(); }
    void characters(const std::string& text, int) override { bytes += text.size(); }
    void emptyElement(const std::string& name, const std::map<std::string, std::string>& a, int) override {
        bytes += name.size() + a.size();
    }
    std::size_t bytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The explicit size keeps zero bytes inside the input; a plain C string would stop at the
    // first.
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    XmlSaxReader reader(in);
    Counter counter;
    try {
        reader.parse(counter);
    } catch (const qnbase::Exception&) {
    }
    return 0;
}
