// qnutil::Color and qnutil::ColorTable.
#include "color.h"

#include <algorithm>
#include <cmath>
#include <ios>
#include <istream>
#include <limits>
#include <ostream>

#include "exception.h"

namespace qnutil {

namespace {

// int(v + 0.5) without undefined behaviour: NaN gives 0, values beyond int are clamped first.
int roundToInt(double v) {
    if (std::isnan(v)) return 0;
    v += 0.5;
    constexpr double lo = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<int>::max());
    if (v <= lo) return std::numeric_limits<int>::min();
    if (v >= hi) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// Rounds half up, so 0.5 gives 127.5 and then 128. There is no clamp to a byte: 2.0 gives 510.
int unitToByte(float v) { return roundToInt(static_cast<double>(v) * 255.0); }

// Restores a stream's flags, width and fill when it goes.
class StreamStateSaver {
public:
    explicit StreamStateSaver(std::ios& s) : s_(s), flags_(s.flags()), width_(s.width()), fill_(s.fill()) {}
    ~StreamStateSaver() {
        s_.flags(flags_);
        s_.width(width_);
        s_.fill(fill_);
    }
    StreamStateSaver(const StreamStateSaver&) = delete;
    StreamStateSaver& operator=(const StreamStateSaver&) = delete;

private:
    std::ios& s_;
    std::ios::fmtflags flags_;
    std::streamsize width_;
    char fill_;
};

}  // namespace

// Rows are selected by the ColorFormat value, columns are red, green, blue, alpha. Each number is
// the bit position of that channel's byte, so the last row puts alpha in bits 24 to 31.
const int Color::c_formatShift[4][4] = {
    {24, 16, 8, 0},
    {8, 16, 24, 0},
    {0, 8, 16, 24},
    {16, 8, 0, 24},
};

const Color Color::RED(255, 0, 0, 255);
const Color Color::GREEN(0, 255, 0, 255);
const Color Color::BLUE(0, 0, 255, 255);
const Color Color::BLACK(0, 0, 0, 255);
const Color Color::WHITE(255, 255, 255, 255);
const Color Color::CYAN(0, 255, 255, 255);
const Color Color::MAGENTA(255, 0, 255, 255);
const Color Color::ORANGE(255, 200, 0, 255);
const Color Color::YELLOW(255, 255, 0, 255);
const Color Color::GRAY(128, 128, 128, 255);
const Color Color::LIGHTGRAY(192, 192, 192, 255);
const Color Color::DARKGRAY(64, 64, 64, 255);
// Has the same channels as BLACK, so operator== cannot tell the two apart.
const Color Color::UNINITIALIZED(0, 0, 0, 255);
const Color Color::SUPPRESSED(0, 0, 0, 0);

Color::Color(int rgb, float alpha) {
    init(rgb, unitToByte(alpha));
}

Color::Color(const Color& c, float alpha) : red_(c.red_), green_(c.green_), blue_(c.blue_), alpha_(unitToByte(alpha)) {}

Color::Color(float r, float g, float b, float a)
    : red_(unitToByte(r)), green_(unitToByte(g)), blue_(unitToByte(b)), alpha_(unitToByte(a)) {}

Color::Color(std::uint32_t word, ColorFormat f) {
    init(word, f);
}

void Color::init(int r, int g, int b, int a) {
    red_ = r;
    green_ = g;
    blue_ = b;
    alpha_ = a;
}

void Color::init(int rgb, int alpha) {
    // Going through unsigned keeps the shifts free of sign extension when the top bit is set. The
    // top byte itself is ignored, since alpha comes as its own argument.
    const auto w = static_cast<std::uint32_t>(rgb);
    red_ = static_cast<int>((w >> 16) & 0xFFu);
    green_ = static_cast<int>((w >> 8) & 0xFFu);
    blue_ = static_cast<int>(w & 0xFFu);
    alpha_ = alpha;
}

void Color::init(std::uint32_t word, ColorFormat f) {
    // The mask keeps the row index within the four rows whatever value the enum carries.
    const int* shift = c_formatShift[static_cast<unsigned>(f) & 3u];
    red_ = static_cast<int>((word >> shift[0]) & 0xFFu);
    green_ = static_cast<int>((word >> shift[1]) & 0xFFu);
    blue_ = static_cast<int>((word >> shift[2]) & 0xFFu);
    alpha_ = static_cast<int>((word >> shift[3]) & 0xFFu);
}

void Color::initRGBA(std::uint32_t word) {
    init(word, RGBA);
}

Color Color::fromARGB(std::uint32_t word) {
    return Color(word, ARGB);
}

Color Color::fromIntARGB(int word) {
    return Color(static_cast<std::uint32_t>(word), ARGB);
}

Color Color::fromRGBA(std::uint32_t word) {
    return Color(word, RGBA);
}

Color Color::fromXRGB(std::uint32_t word) {
    Color c(word, ARGB);
    // Replaces whatever the top byte of the word held, making the colour opaque.
    c.alpha_ = 255;
    return c;
}

std::uint32_t Color::get(ColorFormat f) const {
    const int* shift = c_formatShift[static_cast<unsigned>(f) & 3u];
    // Channels are plain ints and may lie outside a byte, so each is masked before shifting. A red
    // of 300 contributes 44 and cannot spill into a neighbouring channel.
    return ((static_cast<std::uint32_t>(red_) & 0xFFu) << shift[0]) |
           ((static_cast<std::uint32_t>(green_) & 0xFFu) << shift[1]) |
           ((static_cast<std::uint32_t>(blue_) & 0xFFu) << shift[2]) |
           ((static_cast<std::uint32_t>(alpha_) & 0xFFu) << shift[3]);
}

std::uint32_t Color::getRGB() const {
    return get(ARGB) & 0x00FFFFFFu;
}

bool Color::operator==(const Color& other) const {
    return red_ == other.red_ && green_ == other.green_ && blue_ == other.blue_ && alpha_ == other.alpha_;
}

// The weight w counts in 256ths: 0 keeps this colour, 256 takes c, and 64 moves a channel from 0
// towards 200 to 50. The products are formed in 64 bits so a large w cannot overflow them. Alpha
// is left alone.
void Color::blend(const Color& c, int w) {
    const auto mix = [w](int a, int b) {
        return static_cast<int>((static_cast<std::int64_t>(w) * b + static_cast<std::int64_t>(256 - w) * a) / 256);
    };
    red_ = mix(red_, c.red_);
    green_ = mix(green_, c.green_);
    blue_ = mix(blue_, c.blue_);
}

// Here t is a fraction and the result is rounded rather than truncated: halfway between 0 and 255
// gives 128. Alpha is left alone, which is why getBlend() sets it separately.
void Color::blend(const Color& c, float t) {
    const auto mix = [t](int a, int b) {
        return roundToInt(static_cast<double>(static_cast<float>(a) * (1.0f - t) + static_cast<float>(b) * t));
    };
    red_ = mix(red_, c.red_);
    green_ = mix(green_, c.green_);
    blue_ = mix(blue_, c.blue_);
}

Color Color::getBlend(const Color& c, float t) const {
    Color result(*this);
    result.blend(c, t);
    result.alpha_ = 255;
    return result;
}

// Channels are not limited to 255 afterwards, so 200 scaled by 2 becomes 400. The result is opaque
// whatever alpha this colour had.
Color Color::scaled(float s) const {
    const auto scale = [s](int v) {
        return roundToInt(static_cast<double>(static_cast<float>(v) / 255.0f * s * 255.0f));
    };
    return Color(scale(red_), scale(green_), scale(blue_), 255);
}

void Color::write(std::ostream& os) const {
    StreamStateSaver saver(os);
    const std::uint32_t word = get(RGBA);
    // Drops the caller's field width, which would otherwise pad the first piece of text; the saver
    // has already recorded it for restoring.
    os.width(0);
    // A zero word is ten zeros without prefix, as a zero-padded width of 10 with showbase
    // writes it; every other word is "0x" and exactly 8 digits.
    if (word == 0) {
        os << "0000000000";
        return;
    }
    os << "0x";
    os << std::hex << std::nouppercase << std::noshowbase;
    // Width applies only to the next formatted output, so it is set after the prefix and directly
    // before the number. A word of 0xff00 thus prints as 0x0000ff00.
    os.width(8);
    os.fill('0');
    os << word;
}

void Color::read(std::istream& is) {
    StreamStateSaver saver(is);
    unsigned long word = 0;
    is >> std::hex >> word;
    // unsigned long can be wider than 32 bits, so an oversized number may parse without error. It
    // is then turned into a stream failure, and as with unparsable text the colour keeps its old
    // value.
    if (is && word <= 0xFFFFFFFFul) {
        initRGBA(static_cast<std::uint32_t>(word));
    } else if (is) {
        is.setstate(std::ios::failbit);
    }
}

std::ostream& operator<<(std::ostream& os, const Color& c) {
    c.write(os);
    return os;
}

std::istream& operator>>(std::istream& is, Color& c) {
    c.read(is);
    return is;
}

std::atomic<int> ColorTable::m_lastId{0};

ColorTable::ColorTable(Type type, const StopList& stops) : type_(type), id_(0) {
    const bool continuous = static_cast<int>(type) != 0;
    const auto checked = checkedStops(stops, continuous);
    if (continuous)
        calculateContinuousTable(checked);
    else
        calculateDiscreteTable(checked);
    // Drawn only after the stops have passed their checks, so a throwing constructor uses up no
    // id. The atomic increment gives tables built on different threads different ids.
    id_ = ++m_lastId;
}

// A copy keeps the id of its source, because it holds the same entries, but changeId_ is
// constructed afresh instead of being copied.
ColorTable::ColorTable(const ColorTable& other) : changeId_(), type_(other.type_), id_(other.id_) {
    std::copy(std::begin(other.rgba_), std::end(other.rgba_), rgba_);
    std::copy(std::begin(other.argb_), std::end(other.argb_), argb_);
}

float ColorTable::getTexV(int i) {
    return static_cast<float>(2.0 * i + 1.0) / static_cast<float>(c_colorTableSize);
}

// Converts each stop to byte channels and a weight, and throws unless the weights that count add
// up to a positive finite sum. Both table builders divide by that sum and rely on this check. The
// exception carries the index of the offending stop, or -1 when the list as a whole is at fault.
qnvec::Vector<ColorTable::Channels> ColorTable::checkedStops(const StopList& stops, bool continuous) {
    if (stops.empty()) QN_THROW("Invalid_color_table", "Stop", -1);
    qnvec::Vector<Channels> out;
    out.reserve(stops.size());
    for (std::size_t k = 0; k < stops.size(); ++k) {
        const Stop& s = stops[k];
        if (s.size() < 3) QN_THROW("Invalid_color_table", "Stop", static_cast<int>(k));
        int rgb[3];
        for (int c = 0; c < 3; ++c) {
            const double v = std::isnan(s[c]) ? 0.0 : s[c];
            const double scaled = std::floor(v * 255.0 + 0.5);
            // Limits are tested while the value is still a double, so infinities and huge inputs
            // never reach the cast. An input of 0.5 becomes 128.
            rgb[c] = scaled < 1.0 ? 0 : (scaled >= 256.0 ? 255 : static_cast<int>(scaled));
        }
        // A stop of three numbers gets weight 1, so stops without weights share the table evenly.
        const double weight = s.size() >= 4 ? s[3] : 1.0;
        if (!std::isfinite(weight)) QN_THROW("Invalid_color_table", "Stop", static_cast<int>(k));
        out.push_back(Channels{rgb[0], rgb[1], rgb[2], weight});
    }
    // In a continuous table a weight is the length of the span to the next stop, so the last one
    // is not counted: weights 1, 3 and 9 add up to 4. A single stop has no span and counts its own
    // weight.
    const std::size_t spanning = (continuous && out.size() > 1) ? out.size() - 1 : out.size();
    double sum = 0.0;
    for (std::size_t k = 0; k < spanning; ++k) sum += out[k].weight;
    if (!(sum > 0.0) || !std::isfinite(sum)) QN_THROW("Invalid_color_table", "Stop", -1);
    return out;
}

namespace {

// int(cumulative x 1024 / total + 0.5), kept within the table.
int tablePosition(double cumulative, double total) {
    const double p = cumulative * ColorTable::c_colorTableSize / total + 0.5;
    // Written as a negated comparison so that NaN also ends up at 0 instead of reaching the cast.
    if (!(p > 0.0)) return 0;
    if (p >= ColorTable::c_colorTableSize) return ColorTable::c_colorTableSize;
    return static_cast<int>(p);
}

}  // namespace

void ColorTable::setEntry(int l, int r, int g, int b) {
    const auto ur = static_cast<std::uint32_t>(r) & 0xFFu;
    const auto ug = static_cast<std::uint32_t>(g) & 0xFFu;
    const auto ub = static_cast<std::uint32_t>(b) & 0xFFu;
    rgba_[l] = ur << 24 | ug << 16 | ub << 8 | 0xFFu;
    argb_[l] = 0xFF000000u | ur << 16 | ug << 8 | ub;
}

void ColorTable::calculateDiscreteTable(const qnvec::Vector<Channels>& stops) {
    const std::size_t n = stops.size();
    double total = 0.0;
    for (const auto& s : stops) total += s.weight;
    // Stop k fills the entries from bound[k] up to but excluding bound[k + 1]. With 1024 entries,
    // weights 1 and 3 give bounds 0, 256 and 1024.
    qnvec::Vector<int> bound(n + 1, 0);
    double cumulative = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        cumulative += stops[k].weight;
        bound[k + 1] = tablePosition(cumulative, total);
    }
    bound[n] = c_colorTableSize;
    // Since l only grows, k never has to move back. Advancing in a loop skips stops whose range is
    // empty, and the limit on k holds it at the last stop.
    std::size_t k = 0;
    for (int l = 0; l < c_colorTableSize; ++l) {
        while (k + 1 < n && l >= bound[k + 1]) ++k;
        setEntry(l, stops[k].r, stops[k].g, stops[k].b);
    }
}

void ColorTable::calculateContinuousTable(const qnvec::Vector<Channels>& stops) {
    const std::size_t n = stops.size();
    // One stop offers nothing to interpolate towards, so the discrete fill paints the whole table
    // in its colour.
    if (n == 1) {
        calculateDiscreteTable(stops);
        return;
    }
    double total = 0.0;
    for (std::size_t k = 0; k + 1 < n; ++k) total += stops[k].weight;
    qnvec::Vector<int> position(n, 0);
    double cumulative = 0.0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        cumulative += stops[k].weight;
        position[k + 1] = tablePosition(cumulative, total);
    }
    // Pins the end of the last span to the table size, whatever the summed weights rounded to.
    position[n - 1] = c_colorTableSize;
    // k names the left stop of the current span and halts at the second to last, so stops[k + 1]
    // always exists.
    std::size_t k = 0;
    for (int l = 0; l < c_colorTableSize; ++l) {
        while (k + 2 < n && l >= position[k + 1]) ++k;
        const Channels& a = stops[k];
        const Channels& b = stops[k + 1];
        const int d = position[k + 1] - position[k];
        // Guards the division below against a span of no width, using the colour of its left stop.
        if (d <= 0) {
            setEntry(l, a.r, a.g, a.b);
            continue;
        }
        // The two weights add up to d, and the nearer stop gets the larger one. Between red 0 at
        // position 0 and red 255 at 1024, entry 512 gets 255 * 512 / 1024, truncated to 127.
        const int wa = position[k + 1] - l;
        const int wb = l - position[k];
        setEntry(l, (a.r * wa + b.r * wb) / d, (a.g * wa + b.g * wb) / d, (a.b * wa + b.b * wb) / d);
    }
}

}  // namespace qnutil
