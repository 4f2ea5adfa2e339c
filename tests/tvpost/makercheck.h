// What the maker tests share: a fresh call log around each test, the failure checks and
// makercheck.py, the script of their oracles (scipy, matplotlib), fed a text file of numbers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "exception.h"
#include "postdata.h"
#include "prop.h"
#include "runinfo.h"
#include "standinrecorder.h"
#include "tvpost.h"

namespace makercheck {

// A fresh call log for the test's life, an options list, run information and an output.
struct Env {
    Env() { qnpost::standin::recorder().reset(); }
    ~Env() { qnpost::standin::recorder().reset(); }
    qnbase::Prop prop;
    qnutil::RunInfo run;
    std::shared_ptr<PostData> out = std::make_shared<PostData>();
};

// f fails with key from file.
template <class F> void expectKey(const std::string& key, const std::string& file, F f) {
    try {
        f();
        ADD_FAILURE() << "no failure, expected " << key;
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), key);
        EXPECT_EQ(e.getFile(0), file);
    }
}

// "key@file" of the first message of f's failure, "<none>" when f does not fail.
inline std::string thrownKey(const std::function<void()>& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return e.getMessage(0) + "@" + e.getFile(0);
    }
    return "<none>";
}

// The numbers that makercheck.py prints for command on the numbers of input, and its exit status.
struct Answer {
    std::vector<double> values;
    int status = -1;
    std::string text;
};

inline Answer run(const std::string& command, const std::string& input) {
    char name[] = "/tmp/makercheckXXXXXX";
    const int fd = mkstemp(name);
    Answer answer;
    if (fd < 0)
        return answer;
    close(fd);
    std::ofstream(name) << input;
    const std::string line = std::string("/usr/bin/python3 ") + TV_TVPOST_TEST_DIR + "/makercheck.py " +
                             command + " " + name + " 2>&1";
    if (FILE* p = popen(line.c_str(), "r")) {
        char buf[4096];
        std::size_t got;
        while ((got = fread(buf, 1, sizeof buf, p)) > 0)
            answer.text.append(buf, got);
        const int status = pclose(p);
        answer.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::remove(name);
    std::istringstream in(answer.text);
    double v;
    while (in >> v)
        answer.values.push_back(v);
    return answer;
}

} // namespace makercheck
