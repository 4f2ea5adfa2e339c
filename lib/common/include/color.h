// qnutil::Color, a four-channel colour value with its packed forms, and qnutil::ColorTable, a
// 1024-entry colour lookup table built from colour stops.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>

#include "changeid.h"
#include "qnvecalloc.h"
#include "tvutil_export.h"

namespace qnutil {

// Red, green, blue and alpha as ints, each meant to lie in 0-255 (alpha 255 is opaque). The
// packed forms take the low 8 bits of each channel. A plain value: copies share nothing.
class TVUTIL_API Color {
public:
    // Packed layouts, named from the most significant byte down.
    enum ColorFormat : int { RGBA = 0, BGRA = 1, ABGR = 2, ARGB = 3 };
    // Bit position of red, green, blue and alpha for each ColorFormat.
    static const int c_formatShift[4][4];

    static const Color RED;
    static const Color GREEN;
    static const Color BLUE;
    static const Color BLACK;
    static const Color WHITE;
    static const Color CYAN;
    static const Color MAGENTA;
    static const Color ORANGE;
    static const Color YELLOW;
    static const Color GRAY;
    static const Color LIGHTGRAY;
    static const Color DARKGRAY;
    static const Color UNINITIALIZED;
    static const Color SUPPRESSED;

    // Opaque black.
    Color() = default;
    // The four values, unchanged.
    Color(int r, int g, int b, int a) : red_(r), green_(g), blue_(b), alpha_(a) {}
    // Channels from 0x..RRGGBB; alpha = int(alpha x 255 + 0.5), alpha in 0-1.
    Color(int rgb, float alpha);
    // c's colour with alpha = int(alpha x 255 + 0.5).
    Color(const Color& c, float alpha);
    // Each channel int(v x 255 + 0.5), v in 0-1.
    Color(float r, float g, float b, float a);
    // Each channel (word >> its position in f) & 0xFF.
    Color(std::uint32_t word, ColorFormat f);
    Color(const Color& other) = default;
    Color& operator=(const Color& other) = default;

    void init(int r, int g, int b, int a);
    // Channels from 0x..RRGGBB, alpha unchanged from the argument.
    void init(int rgb, int alpha);
    void init(std::uint32_t word, ColorFormat f);
    // From 0xRRGGBBAA.
    void initRGBA(std::uint32_t word);

    static Color fromARGB(std::uint32_t word);
    static Color fromIntARGB(int word);
    static Color fromRGBA(std::uint32_t word);
    // Red, green, blue from 0x..RRGGBB, alpha 255; the top byte is ignored.
    static Color fromXRGB(std::uint32_t word);

    // The packed word in format f.
    std::uint32_t get(ColorFormat f) const;
    std::uint32_t getRGBA() const { return get(RGBA); }
    std::uint32_t getARGB() const { return get(ARGB); }
    std::uint32_t getABGR() const { return get(ABGR); }
    // 0x00RRGGBB.
    std::uint32_t getRGB() const;

    int getRed() const { return red_; }
    int getGreen() const { return green_; }
    int getBlue() const { return blue_; }
    int getAlpha() const { return alpha_; }
    // Channel / 255.
    float getRedf() const { return static_cast<float>(red_) / 255.0f; }
    float getGreenf() const { return static_cast<float>(green_) / 255.0f; }
    float getBluef() const { return static_cast<float>(blue_) / 255.0f; }
    float getAlphaf() const { return static_cast<float>(alpha_) / 255.0f; }
    bool isOpaque() const { return alpha_ == 255; }

    bool operator==(const Color& other) const;
    bool operator!=(const Color& other) const { return !(*this == other); }

    // Red, green, blue become (w x c + (256 - w) x this) / 256 (integers); alpha kept.
    void blend(const Color& c, int w);
    // Red, green, blue become int(this x (1 - t) + c x t + 0.5); alpha kept.
    void blend(const Color& c, float t);
    // The float blend as a new opaque colour; this colour is unchanged.
    Color getBlend(const Color& c, float t) const;
    // Each of red, green, blue int(channel / 255 x s x 255 + 0.5), alpha 255.
    Color scaled(float s) const;

    // Text form: the word 0xRRGGBBAA as "0x" and 8 lower-case hex digits. The stream's flags,
    // width and fill are restored afterwards.
    friend TVUTIL_API std::ostream& operator<<(std::ostream& os, const Color& c);
    // Reads one unsigned hex number ("0x" accepted) as 0xRRGGBBAA; on failure the colour is
    // unchanged (the stream's fail state tells). Flags, width and fill are restored.
    friend TVUTIL_API std::istream& operator>>(std::istream& is, Color& c);

private:
    void write(std::ostream& os) const;
    void read(std::istream& is);

    int red_ = 0;
    int green_ = 0;
    int blue_ = 0;
    int alpha_ = 255;
};

// A 1024-entry opaque colour table in two packed layouts (0xRRGGBBFF and 0xFFRRGGBB), made
// once from colour stops, either as bands of solid colour (Discrete) or as linear
// interpolation between stops (Continuous). Each table has an id from a process-wide atomic
// counter (copies keep it) and a change marker of its own (copies get a new one).
class TVUTIL_API ColorTable {
public:
    enum Type : int { Discrete = 0, Continuous = 1 };
    static constexpr int c_colorTableSize = 1024;

    // One stop: red, green, blue in 0-1 and an optional weight (1.0 when absent; values past
    // the fourth are ignored). Colour values are rounded to 0-255 and clamped (NaN counts as 0).
    using Stop = qnvec::Vector<double>;
    using StopList = qnvec::Vector<Stop>;

    // Builds the table; any non-zero type acts as Continuous. Throws "Invalid_color_table"
    // (parameter "Stop" = the index of the offending stop, or -1 for the stop list) when the
    // list is empty, a stop has fewer than three values, a weight is not finite, or
    // the weights that span the table (all of them for Discrete, all but the last for
    // Continuous with two stops or more) do not add up to a positive sum.
    ColorTable(Type type, const StopList& stops);
    ColorTable(const ColorTable& other);
    ColorTable& operator=(const ColorTable&) = delete;

    Type getType() const { return type_; }
    int getId() const { return id_; }
    const std::uint32_t* getRGBA() const { return rgba_; }
    const std::uint32_t* getARGB() const { return argb_; }
    const ChangeId& getChangeId() const { return changeId_; }
    // True when last saw another table (or none); then last remembers this one.
    bool checkAndResetChanged(LastChangeId& last) const { return changeId_.checkAndResetChanged(last); }

    static int getColorTableSize() { return c_colorTableSize; }
    // Texture coordinate of entry i: (2i + 1) / 1024.
    static float getTexV(int i);

private:
    struct Channels {
        int r, g, b;
        double weight;
    };
    static qnvec::Vector<Channels> checkedStops(const StopList& stops, bool continuous);
    void calculateDiscreteTable(const qnvec::Vector<Channels>& stops);
    void calculateContinuousTable(const qnvec::Vector<Channels>& stops);
    void setEntry(int l, int r, int g, int b);

    static std::atomic<int> m_lastId;

    ChangeId changeId_;
    Type type_;
    int id_;
    std::uint32_t rgba_[c_colorTableSize];
    std::uint32_t argb_[c_colorTableSize];
};

}  // namespace qnutil
