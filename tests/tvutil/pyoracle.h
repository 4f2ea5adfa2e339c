// Runs the Python oracle scripts of tests/tvutil/oracles with Debian's python3 on a file of
// numbers and reads back the numbers they print.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace pyoracle {

// Writes input to a temporary file, runs /usr/bin/python3 oracles/<script> on it and
// returns the whitespace-separated numbers printed; empty when the run failed.
inline std::vector<double> run(const std::string& script, const std::string& input) {
    char path[] = "/tmp/tvoracleXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    close(fd);
    {
        std::ofstream f(path);
        f.precision(17);
        f << input;
    }
    const std::string cmd = std::string("/usr/bin/python3 ") + TV_TEST_DATA_DIR + "/../oracles/" + script + " " + path;
    std::vector<double> out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::string text;
        char buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, got);
        if (pclose(p) == 0) {
            std::istringstream is(text);
            double v;
            while (is >> v) out.push_back(v);
        }
    }
    unlink(path);
    return out;
}

}  // namespace pyoracle
