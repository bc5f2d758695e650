/*
 * Mutate picks one seed, copies its bytes and damages the copy in two stages. If the seed has
 * fields, then with a 4 in 10 chance it first writes extreme values into some of them through
 * SetField. It then applies between zero and eight generic changes from GenericMutation. Binary
 * field values are read and written in the field's own width and byte order, so a step of one
 * wraps within that width. Insertions and splices are limited by Spare, and the result is cut back
 * to kMaxInputBytes at the end.
 */
#include "fuzz/Mutator.h"

#include <algorithm>
#include <array>

namespace fuzz {
namespace {

// Bytes a binary field occupies. A TextNumber gets 0: its length is its digit count, and SetField
// handles it before any width-based code runs.
size_t Width(FieldKind kind) {
    switch (kind) {
    case FieldKind::Byte: return 1;
    case FieldKind::Le16:
    case FieldKind::Be16: return 2;
    case FieldKind::Le32:
    case FieldKind::Be32: return 4;
    case FieldKind::TextNumber: break;
    }
    return 0;
}

// Assembles the field's bytes into a number: for Be16 the bytes 12 34 give 0x1234, for Le16 they
// give 0x3412. The caller has already checked that offset plus width lies inside data.
uint32_t ReadField(const std::string& data, const Field& field) {
    const size_t width = Width(field.kind);
    uint32_t value = 0;
    const bool big = field.kind == FieldKind::Be16 || field.kind == FieldKind::Be32;
    for (size_t i = 0; i < width; ++i) {
        const uint32_t byte = static_cast<unsigned char>(data[field.offset + i]);
        value |= byte << (8 * (big ? width - 1 - i : i));
    }
    return value;
}

// Inverse of ReadField: the char cast keeps only the low byte of each shift, so bits above the
// field's width are dropped.
void WriteField(std::string& data, const Field& field, uint32_t value) {
    const size_t width = Width(field.kind);
    const bool big = field.kind == FieldKind::Be16 || field.kind == FieldKind::Be32;
    for (size_t i = 0; i < width; ++i) {
        data[field.offset + i] = static_cast<char>(value >> (8 * (big ? width - 1 - i : i)));
    }
}

// The values that overflow sizes, wrap sums and pass signed checks.
uint32_t ExtremeValue(Random& random, FieldKind kind, uint32_t original) {
    switch (Width(kind)) {
    case 1: {
        constexpr std::array<uint32_t, 5> values = {0, 1, 0x7F, 0x80, 0xFF};
        // A step of one either way: adding 0xFF and letting WriteField keep the low byte means
        // minus one, e.g. 0x10 becomes 0x0F, while 0xFF plus one wraps to 0x00.
        if (random.OneIn(4)) return original + (random.OneIn(2) ? 1 : 0xFF);
        return values[random.Below(values.size())];
    }
    case 2: {
        constexpr std::array<uint32_t, 5> values = {0, 1, 0x7FFF, 0x8000, 0xFFFF};
        if (random.OneIn(4)) return original + (random.OneIn(2) ? 1 : 0xFFFF);
        return values[random.Below(values.size())];
    }
    // Four-byte fields; a TextNumber never reaches this switch because SetField handles it first.
    default: {
        constexpr std::array<uint32_t, 9> values = {0,          1,      0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                                    0xFFFFFFFE, 0xFFFF, 0x10000,    0xFFFFFFF0};
        if (random.OneIn(4)) return original + (random.OneIn(2) ? 1u : 0xFFFFFFFFu);
        return values[random.Below(values.size())];
    }
    }
}

constexpr std::array<std::string_view, 18> kTextExtremes = {
    "0",          "1",          "ffffffff",   "fffffff4",   "7fffffff",   "80000000",
    "ffff",       "FFFFFFFFFFFFFFFF", "4294967295", "4294967296", "2147483647", "2147483648",
    "65535",      "-1",         "-2147483648", "99999999999999999999999999", "1e309", "0x10",
};

void SetField(Random& random, std::string& data, const Field& field) {
    if (field.kind == FieldKind::TextNumber) {
        // Replacing the digits may lengthen or shorten data and so moves every later byte. A field
        // lying outside the data is skipped without change.
        if (field.offset > data.size() || field.length > data.size() - field.offset) return;
        data.replace(field.offset, field.length, kTextExtremes[random.Below(kTextExtremes.size())]);
        return;
    }
    if (field.offset > data.size() || Width(field.kind) > data.size() - field.offset) return;
    WriteField(data, field, ExtremeValue(random, field.kind, ReadField(data, field)));
}

char AnyByte(Random& random) {
    constexpr std::array<unsigned char, 12> interesting = {0, 1, 0x7F, 0x80, 0xFF, 0xFE, '"', '<', '%', '\\', '[', '{'};
    // One time in three the byte comes from a short list of boundary values and syntax characters;
    // otherwise it is the low byte of Next.
    if (random.OneIn(3)) return static_cast<char>(interesting[random.Below(interesting.size())]);
    return static_cast<char>(random.Next());
}

// How many bytes may still be added.
size_t Spare(const std::string& data) { return data.size() < kMaxInputBytes ? kMaxInputBytes - data.size() : 0; }

// Applies one of nine changes. size is the length before the change, and positions are drawn from
// it.
void GenericMutation(Random& random, std::string& data, const std::vector<Seed>& seeds) {
    const size_t size = data.size();
    switch (random.Below(9)) {
    case 0:  // bit flips
        // Flips one or a few bits in place; an empty input is left unchanged.
        for (size_t n = random.Length(3); n > 0 && size > 0; --n) {
            data[random.Below(size)] ^= static_cast<char>(1u << random.Below(8));
        }
        break;
    case 1:  // bytes set
        for (size_t n = random.Length(2); n > 0 && size > 0; --n) data[random.Below(size)] = AnyByte(random);
        break;
    case 2: {  // random bytes inserted
        std::string bytes(std::min(random.Length(6), Spare(data)), '\0');
        for (char& c : bytes) c = AnyByte(random);
        // Below(size + 1) lets the insertion land after the last byte as well as before any byte.
        data.insert(random.Below(size + 1), bytes);
        break;
    }
    case 3: {  // a run of one byte, often one the input already holds (brackets, quotes, digits)
        const size_t length = std::min(random.Length(12), Spare(data));
        const char c = size > 0 && random.OneIn(2) ? data[random.Below(size)] : AnyByte(random);
        data.insert(random.Below(size + 1), length, c);
        break;
    }
    case 4: {  // a piece of the input repeated: nesting, repeated records
        if (size == 0) break;
        const size_t from = random.Below(size);
        const std::string piece = data.substr(from, std::min(size - from, random.Length(6)));
        size_t times = random.Length(10);
        // Caps the repeats so the insertion fits the remaining room; with no room left, times is 0
        // and nothing is inserted.
        times = std::min(times, Spare(data) / piece.size());
        std::string repeated;
        repeated.reserve(piece.size() * times);
        for (size_t i = 0; i < times; ++i) repeated += piece;
        data.insert(random.Below(size + 1), repeated);
        break;
    }
    case 5: {  // deletion
        if (size == 0) break;
        const size_t from = random.Below(size);
        data.erase(from, std::min(size - from, random.Length(10)));
        break;
    }
    case 6:  // truncation
        data.resize(random.Below(size + 1));
        break;
    case 7: {  // nesting: from an opening bracket to the next, repeated
        constexpr std::string_view kOpen = "[{<(";
        const size_t opens = static_cast<size_t>(std::count_if(data.begin(), data.end(), [&](char c) {
            return kOpen.find(c) != std::string_view::npos;
        }));
        if (opens == 0) break;
        size_t from = data.find_first_of(kOpen);
        // Walks to a randomly chosen opening bracket; skip stays below the bracket count, so each
        // find succeeds.
        for (size_t skip = random.Below(opens); skip > 0; --skip) from = data.find_first_of(kOpen, from + 1);
        const size_t next = data.find_first_of(kOpen, from + 1);
        // The piece runs from that bracket to the next one, or to the end, at most 64 bytes. Its
        // copies go in before the bracket, deepening the nesting: for "[a[b" with the first
        // bracket and times 2, the result is "[a[a[a[b".
        const size_t length = std::min<size_t>(next == std::string::npos ? size - from : next - from, 64);
        const std::string piece = data.substr(from, length);
        const size_t times = std::min(random.Length(12), Spare(data) / piece.size());
        std::string repeated;
        repeated.reserve(piece.size() * times);
        for (size_t i = 0; i < times; ++i) repeated += piece;
        data.insert(from, repeated);
        break;
    }
    default: {  // splice: this input's head, another seed's tail
        // Keeps a random head of this input and appends a random tail of a random seed, possibly
        // the same one, as far as the room allows.
        const std::string& other = seeds[random.Below(seeds.size())].bytes;
        const size_t from = random.Below(other.size() + 1);
        data.resize(random.Below(size + 1));
        data.append(other, from, std::min(other.size() - from, Spare(data)));
        break;
    }
    }
}

}  // namespace

std::string Mutate(Random& random, const std::vector<Seed>& seeds, size_t& from) {
    from = random.Below(seeds.size());
    const Seed& seed = seeds[from];
    std::string data = seed.bytes;
    size_t generic = 1;
    if (!seed.fields.empty() && random.Below(10) < 4) {
        // Fields first, while their offsets still hold; the last one first so
        // that replacing a text number does not move the others.
        std::vector<Field> chosen;
        // Fields are drawn with repeats, so the same field may be set more than once.
        for (size_t n = random.Length(1); n > 0; --n) chosen.push_back(seed.fields[random.Below(seed.fields.size())]);
        std::sort(chosen.begin(), chosen.end(), [](const Field& a, const Field& b) { return a.offset > b.offset; });
        for (const Field& field : chosen) SetField(random, data, field);
        // Often the extreme value alone: it must meet an otherwise valid input.
        generic = random.OneIn(2) ? 0 : 1;
    }
    while (generic > 0 && generic < 8 && random.OneIn(2)) ++generic;
    // generic is 1, or 0 after fields. The loop above raises a nonzero count by one on each coin
    // win, up to 8, so there is one change half the time and two a quarter of the time.
    for (size_t i = 0; i < generic; ++i) GenericMutation(random, data, seeds);
    // Text-number replacements lengthen data without checking Spare, hence this final cut.
    if (data.size() > kMaxInputBytes) data.resize(kMaxInputBytes);
    return data;
}

}  // namespace fuzz
