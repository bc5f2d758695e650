/*
 * Builds skins, marked-up texts and pictures meant to cost the program's parsers, painters and
 * decoders much work per byte. GrowSkin draws counts and lengths from a Random, then builds a head
 * (a Style or Default) and a run of identical controls. Insert splices both into the seed at the
 * places Places finds, or wraps them in a minimal window when the seed has none. Sizes are kept
 * within kMaxInputBytes by subtracting what the seed and the controls already use. The fixed
 * picture sets are built once in function-local statics, while the random ones are made anew on
 * each call.
 */
#include "fuzz/SkinShapes.h"

#include "fuzz/GifWriter.h"
#include "fuzz/JpegWriter.h"
#include "fuzz/PngWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace fuzz {
namespace {

// Attribute pairs a style or default repeats: one the controls do not know
// and some they apply.
constexpr std::array<std::string_view, 4> kPairs = {"a=1 ", "bkcolor=#FF102030 ", "padding=1,2,3,4 ", "text=ab "};

// Controls below the builder's own bound of 10,000, leaving room for the seed's.
constexpr size_t kMostControls = 9900;

// When `times` is 0 the result is empty.
std::string Repeat(std::string_view piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// 2^low to 2^high, each power as likely.
size_t PowerOfTwo(Random& random, unsigned low, unsigned high) {
    // Low 10 and high 20 give Below(11), so a shift of 10 to 20, that is 1,024 to 1,048,576. This
    // needs low <= high.
    return size_t(1) << (low + random.Below(high - low + 1));
}

// How many controls use what the shape adds: now and then as many as a skin
// may have.
size_t Controls(Random& random, unsigned low) {
    // A quarter of the time the count is kMostControls; otherwise it is a power of two from 2^low
    // up to 8,192.
    return random.OneIn(4) ? kMostControls : PowerOfTwo(random, low, 13);
}

// Where the shape's defaults and styles go (after the Window's start tag)
// and its controls (first in the root control, where a window shows them
// first); false when the seed has no such places.
bool Places(std::string_view skin, size_t& head, size_t& body) {
    // `head` ends just after the '>' of the first "<Window" tag. A self-closing Window has no
    // inside and is refused. Since head > window, skin[head - 1] is in range.
    const size_t window = skin.find("<Window");
    if (window == std::string_view::npos) return false;
    head = skin.find('>', window);
    if (head == std::string_view::npos || skin[head - 1] == '/') return false;
    ++head;
    // The root is the first element that is no font, default, style or include.
    for (size_t at = skin.find('<', head); at != std::string_view::npos; at = skin.find('<', at + 1)) {
        if (skin.compare(at, 4, "<!--") == 0) {
            // `at` is left on the "-->", so the next search starts inside it and moves past the
            // comment.
            at = skin.find("-->", at);
            if (at == std::string_view::npos) return false;
            continue;
        }
        // The lengths compared match each prefix: 5 for "<Font", 8 for "<Default" and "<Include",
        // 6 for "<Style".
        const bool part = skin.compare(at, 5, "<Font") == 0 || skin.compare(at, 8, "<Default") == 0 ||
                          skin.compare(at, 6, "<Style") == 0 || skin.compare(at, 8, "<Include") == 0;
        if (part || skin.compare(at, 2, "<?") == 0) continue;
        if (skin.compare(at, 2, "</") == 0) return false;  // a window without a root
        body = skin.find('>', at);
        // A self-closing root cannot hold children, so there is no place for the controls.
        if (body == std::string_view::npos || skin[body - 1] == '/') return false;  // a root without children
        ++body;
        return true;
    }
    return false;
}

std::string Insert(std::string_view skin, const std::string& head, const std::string& body) {
    size_t headAt = 0, bodyAt = 0;
    if (!Places(skin, headAt, bodyAt)) {
        // The fallback window has a VerticalLayout root, so the controls still land first in a
        // root control.
        return "<Window size=\"400,300\">" + head + "<VerticalLayout>" + body + "</VerticalLayout></Window>";
    }
    // The seed's text between the two places is kept in its order. The head goes in before it and
    // the controls after it.
    std::string grown(skin.substr(0, headAt));
    grown += head;
    grown += skin.substr(headAt, bodyAt - headAt);
    grown += body;
    grown += skin.substr(bodyAt);
    return grown;
}

// Cut has no IEND chunk and Ended has one. Palette uses colour type 3 with a single all-zero PLTE
// entry. Large is 16-bit RGBA of `side` pixels square.
enum class PictureKind { Cut, Ended, Palette, Large };

// A 1 x 1 picture whose data inflates to `inflated` zeros, or a sound
// 16-bit RGBA picture `side` pixels square.
std::string Picture(PictureKind kind, uint64_t inflated, uint32_t side) {
    const bool large = kind == PictureKind::Large;
    const uint32_t width = large ? side : 1;
    // Bit depth 16 is used only for Large. Colour type 2 is RGB, 3 is palette and 6 is RGBA.
    std::string png = PngStart(width, width, large ? 16 : 8, kind == PictureKind::Palette ? 3 : large ? 6 : 2);
    if (kind == PictureKind::Palette) png += PngChunk("PLTE", std::string(3, '\0'));
    // For Large, each of `side` rows is one filter byte plus side × 8 bytes (4 channels of 2
    // bytes). Side 8192 gives 8192 × 65,537 = 536,879,104 zeros. The other kinds inflate to
    // `inflated` zeros, far beyond the few bytes a 1 × 1 image needs.
    png += PngChunk("IDAT", ZerosStream(large ? uint64_t(side) * (uint64_t(side) * 8 + 1) : inflated));
    if (kind != PictureKind::Cut) png += PngChunk("IEND", "");
    return png;
}

// A black 4 x 4 RGB picture, sound.
std::string SmallPng() {
    // Four rows of one filter byte plus 4 × 3 colour bytes give 52 zeros.
    return PngStart(4, 4, 8, 2) + PngChunk("IDAT", ZerosStream(4 * (4 * 3 + 1))) + PngChunk("IEND", "");
}

}  // namespace

std::string_view SkinShapeName(SkinShape shape) {
    switch (shape) {
    case SkinShape::Style: return "a style of many pairs used by many controls";
    case SkinShape::Default: return "a class default of many pairs used by many controls";
    case SkinShape::ScrollBar: return "a scroll bar default of many pairs used by many scrolling containers";
    case SkinShape::Text: return "a style of one long text used by many controls";
    case SkinShape::Markup: return "labels of a long marked-up text";
    case SkinShape::Pictures: return "controls naming a picture that inflates far beyond its size";
    case SkinShape::Layered:
        return "controls naming a GIF of many frames, a JPEG of many scans or a PNG with bytes after its data";
    }
    return "";
}

std::string GrowSkin(Random& random, std::string_view skin, SkinShape shape, std::string_view picture) {
    // `room` is what kMaxInputBytes leaves after the seed and 256 bytes of slack. The min keeps it
    // at zero instead of wrapping when the seed is larger.
    const size_t room = kMaxInputBytes - std::min(kMaxInputBytes, skin.size() + 256);
    std::string head;
    std::string element;
    size_t count = 0;
    // Pairs fill what the controls leave of the room.
    const auto pairs = [&](size_t used) {
        const std::string_view pair = kPairs[random.Below(kPairs.size())];
        const size_t fit = used < room ? (room - used) / pair.size() : 0;
        return Repeat(pair, std::min(PowerOfTwo(random, 10, 20), fit));
    };
    switch (shape) {
    case SkinShape::Style:
        element = "<Control style=\"fuzzgrown\"/>";
        count = Controls(random, 4);
        head = "<Style name=\"fuzzgrown\" value=\"" + pairs(count * element.size()) + "\"/>";
        break;
    case SkinShape::Default:
        element = "<Control/>";
        count = Controls(random, 4);
        head = "<Default class=\"Control\" value=\"" + pairs(count * element.size()) + "\"/>";
        break;
    case SkinShape::ScrollBar:
        element = "<VerticalLayout vscrollbar=\"true\"/>";
        count = Controls(random, 4);
        head = "<Default class=\"ScrollBar\" value=\"" + pairs(count * element.size()) + "\"/>";
        break;
    case SkinShape::Text: {
        element = "<Control style=\"fuzzgrown\"/>";
        count = Controls(random, 8);
        // The text is 4,096 to 131,072 bytes, capped at the room the controls leave. Both
        // subtractions saturate at zero.
        const size_t length = std::min(PowerOfTwo(random, 12, 17), room - std::min(room, count * element.size()));
        head = "<Style name=\"fuzzgrown\" value=\"text=&quot;" + std::string(length, 'x') + "&quot;\"/>";
        break;
    }
    case SkinShape::Markup:
        // There are one to four labels, each with text of at most room / count bytes, so together
        // they stay within the room.
        count = 1 + random.Below(4);
        element = "<Label height=\"60\" showhtml=\"true\" multiline=\"true\" text=\"" +
                  LongMarkup(random, room / count) + "\"/>";
        break;
    case SkinShape::Pictures:
    case SkinShape::Layered:
        // There are one to sixteen controls naming `picture`, and no head is added.
        count = 1 + random.Below(16);
        element = "<Control width=\"4\" height=\"4\" bkimage=\"" + std::string(picture) + "\"/>";
        break;
    }
    return Insert(skin, head, Repeat(element, count));
}

std::string LongMarkup(Random& random, size_t limit) {
    // The five patterns are a short word, a three-byte UTF-8 character, two closed tags and an
    // unclosed "{c".
    constexpr std::array<std::string_view, 5> kWords = {"ab ", "\xE5\xAD\x97", "{x 1}", "{f 1}", "{c"};
    const size_t pattern = random.Below(kWords.size());
    const std::string_view word = kWords[pattern];
    // Dividing by one more than the word's size leaves a byte per word for the 0xFF tail. With
    // "{c", times is at most limit / 3, so 2 × times plus at most times tail bytes stays within
    // `limit`.
    const size_t times = std::min(PowerOfTwo(random, 10, 18), limit / (word.size() + 1));
    std::string text = Repeat(word, times);
    // Unclosed colour tags end in bytes that are no UTF-8.
    if (pattern == kWords.size() - 1) text += std::string(std::min(times, limit - text.size()), '\xFF');
    return text;
}

const std::vector<NamedFile>& InflatingPictures() {
    // The three 1 × 1 pictures inflate to 2 GiB, 3 GiB and 3 GiB of zeros. The fourth is the
    // 8192-pixel Large one.
    static const std::vector<NamedFile> pictures = {
        {"fuzz/cut.png", Picture(PictureKind::Cut, uint64_t(2) << 30, 0)},
        {"fuzz/ended.png", Picture(PictureKind::Ended, uint64_t(3) << 30, 0)},
        {"fuzz/palette.png", Picture(PictureKind::Palette, uint64_t(3) << 30, 0)},
        {"fuzz/large.png", Picture(PictureKind::Large, 0, 8192)},
    };
    return pictures;
}

const NamedFile& BigSoundPicture() {
    static const NamedFile picture{"fuzz/big.png", OneColourPng(4096, 4096, 0x2F6BFF)};
    return picture;
}

std::string GrowPictureGrid(Random& random, std::string_view skin, std::string_view picture) {
    // `side` is 1 to 8 and `count` is 20 to 30. Since 296 / 8 is already 37, perRow is never below
    // count. The grid is therefore always one row, `side` pixels high.
    const size_t side = 1 + random.Below(8);
    const size_t count = 20 + random.Below(11);
    // Rows as wide as the seed windows show whole (about 300 pixels).
    const size_t perRow = std::min<size_t>(count, 296 / side);
    const size_t rows = (count + perRow - 1) / perRow;
    const std::string control =
        "<Control width=\"" + std::to_string(side) + "\" bkimage=\"" + std::string(picture) + "\"/>";
    std::string grid = "<VerticalLayout height=\"" + std::to_string(rows * side) + "\">";
    for (size_t placed = 0; placed < count; placed += perRow) {
        grid += "<HorizontalLayout height=\"" + std::to_string(side) + "\">" +
                Repeat(control, std::min(perRow, count - placed)) + "</HorizontalLayout>";
    }
    return Insert(skin, {}, grid + "</VerticalLayout>");
}

NamedFile InflatingPicture(Random& random) {
    // Below(4) maps straight onto the four PictureKind values in declaration order. `inflated` is
    // 2^28 to 2^31 bytes and `side` is 4,096 to 16,384.
    const auto kind = PictureKind(random.Below(4));
    const uint64_t inflated = uint64_t(1) << (28 + random.Below(4));
    const auto side = uint32_t(PowerOfTwo(random, 12, 14));
    return {"fuzz/picture.png", Picture(kind, inflated, side)};
}

const std::vector<NamedFile>& LayeredPictures() {
    // One SmallPng serves as the base of all four PNG variants, and the whole set is built once
    // per process.
    static const std::vector<NamedFile> pictures = [] {
        const std::string png = SmallPng();
        return std::vector<NamedFile>{
            {"fuzz/frames.gif", GifOfFrames(16, 16, 100000)},
            {"fuzz/scans.jpg", ProgressiveJpeg(4096, 4096, 1000)},
            {"fuzz/after-stream.png", WithBytesAfterStream(png, "\1\2\3\4")},
            {"fuzz/padded.png", WithBytesAfterStream(png, std::string(4096, '\0'))},
            {"fuzz/more-data.png", WithIdatAfterStream(png, std::string(16, '\0'))},
            {"fuzz/text-checksum.png", WithDamagedChunk(png, "tEXt", std::string("Comment\0x", 9), false)},
        };
    }();
    return pictures;
}

NamedFile LayeredPicture(Random& random, std::string_view& kind) {
    // The three kinds are equally likely. `kind` is set to describe the picture returned.
    switch (random.Below(3)) {
    case 0:
        kind = "a GIF of many frames";
        return {"fuzz/frames.gif", GifOfFrames(16, 16, uint32_t(PowerOfTwo(random, 11, 17)))};
    case 1:
        kind = "a progressive JPEG of many scans";
        return {"fuzz/scans.jpg", ProgressiveJpeg(4096, 4096, uint32_t(PowerOfTwo(random, 5, 10)))};
    default:
        kind = "a PNG with bytes after its image data or a failing ancillary checksum";
        return {"fuzz/lenient.png", LenientPng(random, SmallPng())};
    }
}

std::string LenientPng(Random& random, std::string_view png) {
    // Chunks that leave the pixels alone, in every reader.
    constexpr std::array<std::string_view, 4> kHarmless = {"tEXt", "zTXt", "tIME", "fuZz"};
    // The four cases are equally likely. Random.Length(n) gives 1 to 2^n, so the cases add: 1 to 8
    // random bytes after the stream; 1 to 16,384 zeros; a further IDAT of 1 to 1,024 equal bytes;
    // or one harmless chunk of 1 to 64 'x' bytes with a damaged checksum.
    switch (random.Below(4)) {
    case 0: {
        std::string bytes;
        for (size_t n = random.Length(3); n > 0; --n) bytes += static_cast<char>(random.Below(256));
        return WithBytesAfterStream(png, bytes);
    }
    case 1: return WithBytesAfterStream(png, std::string(random.Length(14), '\0'));
    case 2: return WithIdatAfterStream(png, std::string(random.Length(10), static_cast<char>(random.Below(256))));
    default:
        return WithDamagedChunk(png, kHarmless[random.Below(kHarmless.size())], std::string(random.Length(6), 'x'),
                                random.OneIn(2));
    }
}

}  // namespace fuzz
