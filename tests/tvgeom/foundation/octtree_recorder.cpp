// Records the octree's answers on the fixed inputs of octtreescenarios.h into the file that
// the suite OctTreeRecordedAnswers replays. Run by hand when answers change on purpose:
//   octtree_recorder [FILE]
// It says whether the new answers differ from those in the file, and where first.
#include <cstdio>
#include <string>
#include <vector>

#include "octtreescenarios.h"

int main(int argc, char** argv) {
    const std::string file = argc > 1 ? argv[1] : TV_OCTTREE_ANSWERS;
    std::vector<std::uint64_t> digests;
    std::vector<std::string> names;
    octtreeanswers::Runner([&](const std::string& name, std::uint64_t d) {
        names.push_back(name);
        digests.push_back(d);
    }).run();
    const std::vector<std::uint64_t> old = octtreeanswers::readAnswers(file);
    std::size_t first = 0;
    while (first < old.size() && first < digests.size() && old[first] == digests[first]) ++first;
    if (old.empty())
        std::printf("no answers recorded before in %s\n", file.c_str());
    else if (first == old.size() && first == digests.size())
        std::printf("answers unchanged\n");
    else if (first < digests.size())
        std::printf("answers changed, first at %zu: %s\n", first, names[first].c_str());
    else
        std::printf("answers changed: %zu recorded, %zu now\n", old.size(), digests.size());
    if (!octtreeanswers::writeAnswers(file, digests)) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
    }
    std::printf("%zu answers written to %s\n", digests.size(), file.c_str());
    return 0;
}
