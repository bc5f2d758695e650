// Skins, texts and pictures of the shapes that cost duikitu most for their
// size, grown from the small seeds of the skin targets: what damage to a
// seed hardly ever makes. Their sizes are drawn at random, from about what
// the program's skins hold to far beyond it (within kMaxInputBytes), so
// that a run meets both sides of a budget: a builder, a painter or a
// decoder that does not bound the work an input causes makes the driver
// count such inputs slow (or hung).
#pragma once

#include "fuzz/Mutator.h"

#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

enum class SkinShape {
    Style,      // a <Style> of many attribute pairs, used by many controls
    Default,    // a class <Default> of many pairs, for many controls of the class
    ScrollBar,  // the scroll bars' <Default> of many pairs, many scrolling containers
    Text,       // a <Style> holding one long text, used by many controls
    Markup,     // labels of a long marked-up text (LongMarkup)
    Pictures,   // controls naming a picture of InflatingPictures or InflatingPicture
    Layered,    // controls naming a picture of LayeredPictures or LayeredPicture
};
inline constexpr int kSkinShapes = 7;

std::string_view SkinShapeName(SkinShape shape);

// The skin file (a seed) with what `shape` adds: its class defaults and
// styles after the Window's start tag, its controls first in the root
// control; a seed without both is wrapped into a window of its own.
// `picture` is the name the Pictures shape's controls give.
std::string GrowSkin(Random& random, std::string_view skin, SkinShape shape, std::string_view picture);

// A marked-up text of at most `limit` bytes: many short words, many wide
// characters, many tags, or many unclosed tags followed by bytes that do
// not decode. No '"', '&' or '<', so that it stands in an attribute as it is.
std::string LongMarkup(Random& random, size_t limit);

struct NamedFile {
    std::string name;  // "fuzz/..."
    std::string bytes;
};

// Pictures whose image data inflates to gigabytes (1 x 1 RGB with and
// without IEND, 1 x 1 palette) and a sound one of 8192 x 8192 pixels of 16
// bits, each a few MB at most: made once per worker, for a target that
// packs them into the archive its skins come from.
const std::vector<NamedFile>& InflatingPictures();

// One picture of those kinds, of sizes drawn at random (data of 256 MB to
// 2 GB, up to 16384 x 16384 pixels), for an input that carries its own.
NamedFile InflatingPicture(Random& random);

// A sound picture as large as one of a downloaded archive may be (4096 x
// 4096 pixels, of a few KB), made once per worker; and a skin (a seed, as
// GrowSkin takes it) with a grid of small controls naming `picture` first
// in its root control, where a window shows them: 20 to 30 controls of 1 to
// 8 pixels square. A painter that hands each control the whole picture
// pays for all its pixels per control.
const NamedFile& BigSoundPicture();
std::string GrowPictureGrid(Random& random, std::string_view skin, std::string_view picture);
inline constexpr std::string_view kPictureGridShape = "a big sound picture named by a grid of small visible controls";

// Pictures whose parts cost a decoder far more than their declared size
// says: a GIF of a 16 x 16 screen and 100,000 frames of 1 x 1 and a grey
// 4096 x 4096 progressive JPEG of 1,000 scans; and small PNGs that PNG
// readers take though bytes follow their image data's stream (4 bytes or
// 4 KB of zeros in the last IDAT, a further IDAT) or a text chunk fails its
// checksum. Made once per worker, like InflatingPictures.
const std::vector<NamedFile>& LayeredPictures();

// One picture of those kinds, of sizes drawn at random (2,048 to 131,072
// frames; 32 to 1,024 scans of 4096 x 4096 pixels); `kind` says which.
NamedFile LayeredPicture(Random& random, std::string_view& kind);

// The sound PNG changed in one of the ways PNG readers let pass, drawn at
// random: bytes after its image data's stream in its last IDAT (a few, or
// kilobytes of zeros), a further IDAT after it, or an ancillary chunk that
// leaves the pixels alone with a failing checksum, after IHDR or after the
// image data.
std::string LenientPng(Random& random, std::string_view png);

}  // namespace fuzz
