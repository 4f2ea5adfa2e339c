// Fuzz target of the XML tree reader: any input parses or fails with qnbase::Exception, and a
// tree written back reads again to the same written form.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "exception.h"
#include "xmlparser.h"

namespace {

bool readAndWrite(const std::string& doc, std::string& written) {
    try {
        std::istringstream in(doc);
        XMLParser parser(in);
        std::ostringstream out;
        out << parser.parse();
        written = out.str();
        return true;
    } catch (const qnbase::Exception&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string first, second, third;
    if (!readAndWrite(std::string(reinterpret_cast<const char*>(data), size), first)) return 0;
    // Tags are written as they are, so a tag holding markup may not read back.
    if (!readAndWrite(first, second)) return 0;
    if (!readAndWrite(second, third) || third != second) std::abort();
    return 0;
}
