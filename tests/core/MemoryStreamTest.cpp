/*
 * Checks the IStream from CreateMemoryStream. A read at any position returns only bytes inside the
 * stream. The stream holds its own copy of the data, and that copy grows when written.
 */
#include "core/base/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Fills the buffer with '#' and presets the read count to 12345, so a Read that leaves the count
// unset or reports more than was asked is caught. Seek and read failures come back as marked texts
// instead of bytes.
std::string ReadAt(IStream* stream, int64_t position, ULONG want) {
    LARGE_INTEGER to{};
    to.QuadPart = position;
    if (FAILED(stream->Seek(to, STREAM_SEEK_SET, nullptr))) return "<seek failed>";
    std::string block(want, '#');
    ULONG read = 12345;
    if (FAILED(stream->Read(block.data(), want, &read))) return "<read failed>";
    if (read > want) return "<read past the buffer>";
    return block.substr(0, read);
}

TEST(MemoryStream, ReadsOnlyItsOwnBytes) {
    const std::string data = "0123456789";
    core::ComPtr<IStream> stream = CreateMemoryStream(data.data(), data.size());
    ASSERT_TRUE(stream);
    struct Case {
        int64_t position;
        ULONG want;
        std::string bytes;
    };
    const Case cases[] = {
        {0, 4, "0123"},
        {0, 100, "0123456789"},
        {8, 4, "89"},          // a read across the end stops there
        {10, 4, ""},
        {11, 4, ""},
        {0x0008003E, 48, ""},  // where a damaged picture's header points
        {0x7FFFFFFF, 1, ""},
    };
    // Reads that start at or past the end succeed with zero bytes rather than failing, even far
    // beyond the 10 bytes of data.
    for (const Case& c : cases) EXPECT_EQ(ReadAt(stream.get(), c.position, c.want), c.bytes) << c.position;
}

TEST(MemoryStream, HoldsACopyAndGrowsWhenWritten) {
    std::string data = "abc";
    core::ComPtr<IStream> stream = CreateMemoryStream(data.data(), data.size());
    ASSERT_TRUE(stream);
    data = "xyz";
    EXPECT_EQ(ReadAt(stream.get(), 0, 10), "abc");
    ULONG written = 0;
    ASSERT_HRESULT_SUCCEEDED(stream->Write("defgh", 5, &written));
    EXPECT_EQ(written, 5u);
    // Write goes at the current position, which the previous read left at 3, the end. The five
    // bytes are therefore appended.
    EXPECT_EQ(ReadAt(stream.get(), 0, 10), "abcdefgh");

    core::ComPtr<IStream> empty = CreateMemoryStream(nullptr, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(ReadAt(empty.get(), 0, 10), "");
    ASSERT_HRESULT_SUCCEEDED(empty->Write("12", 2, &written));
    EXPECT_EQ(ReadAt(empty.get(), 0, 10), "12");
}

}  // namespace
