// Helpers of the record tests: writing a serializable object in binary or text form and
// checking a caught exception.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "exception.h"
#include "prop.h"
#include "serializable.h"
#include "serialstream.h"
#include "serialtestutil.h"

namespace recordtest {

enum class Form { Binary, Text };

inline const char* formName(Form f) {
    return f == Form::Binary ? "binary" : "text";
}

// One written object and a reader over it, in either form.
class Written {
public:
    explicit Written(Form form) : form_(form) { text_.precision(17); }

    // Writes obj as serialize does (class identifier and fields).
    void write(const qnbase::Serializable& obj) {
        qnbase::Prop prop;
        if (form_ == Form::Binary) {
            OSerialBinaryMemoryStream os(bytes_);
            obj.serialize(os, prop);
        } else {
            OSerialTextStream os(text_);
            obj.serialize(os, prop);
        }
    }
    // A reader from the start of what was written; valid while this object lives.
    ISerialStream& reader() {
        if (form_ == Form::Binary) {
            binaryIn_ = std::make_unique<ISerialBinaryMemoryStream>(bytes_);
            return *binaryIn_;
        }
        textCopy_ = std::make_unique<std::istringstream>(text_.str());
        textIn_ = std::make_unique<ISerialTextStream>(*textCopy_);
        return *textIn_;
    }
    const SerialByteVector& bytes() const { return bytes_; }
    std::string text() const { return text_.str(); }

private:
    Form form_;
    SerialByteVector bytes_;
    std::ostringstream text_;
    std::unique_ptr<ISerialBinaryMemoryStream> binaryIn_;
    std::unique_ptr<std::istringstream> textCopy_;
    std::unique_ptr<ISerialTextStream> textIn_;
};

// Checks the key and source file of a caught exception's newest message.
inline void expectKey(const serialtest::Thrown& t, const std::string& key, const std::string& file) {
    EXPECT_EQ(t.key, key);
    EXPECT_EQ(t.file, file);
}

// Little-endian bytes of an int32.
inline void appendInt(SerialByteVector& bytes, int value) {
    OSerialBinaryMemoryStream os(bytes);
    os.write(value);
}

} // namespace recordtest
