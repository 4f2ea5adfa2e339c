// Fuzz target of ElemTree::deserializeXML: any input reads or fails with qnbase::Exception,
// and a tree read once keeps its XML form through another write and read.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "elemtree.h"
#include "exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ElemTree tree;
    try {
        tree.deserializeXML(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const qnbase::Exception&) {
        return 0;
    }
    std::ostringstream first;
    tree.serialize(first, true);
    ElemTree back;
    try {
        back.deserializeXML(first.str());
    } catch (const qnbase::Exception&) {
        std::abort();
    }
    std::ostringstream second;
    back.serialize(second, true);
    if (second.str() != first.str()) std::abort();
    return 0;
}
