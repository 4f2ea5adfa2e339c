// Helpers of the image tests: GraphicsMagick loaded from its Debian folder, a scratch folder
// per test and the output of the peer tools (gm, python3-pil) run on the files written.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "magickcore.h"

namespace imagepeer {

inline void loadLibrary() { ASSERT_TRUE(qnbase::loadGraphicsMagick(TV_GRAPHICSMAGICK_DIR)); }

// A fresh folder under /tmp, removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/tvimageXXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made != nullptr ? made : "";
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Standard output of a shell command; "<failed>" when it exits non-zero.
inline std::string run(const std::string& command) {
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t got;
        while ((got = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, got);
        if (pclose(p) != 0) return "<failed>";
    }
    return text;
}

// What python3-pil reads from a file: "W H DPI LABEL" (DPI rounded, "-" when absent).
inline std::string pil(const std::string& path) {
    return run("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.load(); "
               "d = im.info.get('dpi'); t = getattr(im, 'text', {}) or {}; "
               "print(im.size[0], im.size[1], round(d[0]) if d else '-', t.get('Label', im.info.get('Label', '-')))\" '" +
               path + "'");
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace imagepeer
