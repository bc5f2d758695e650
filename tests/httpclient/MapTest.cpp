// The name-value map behind request headers, parameters and response headers.
#include "HttpTestSupport.h"

#include <gtest/gtest.h>

namespace {

using httptest::CatchW;

// The three spellings are one name, so indexes 0 to 2 address their values in the order they were
// added. The third value was given as nullptr; it reads back as an empty string with flags 4.
TEST(ClientMap, ValuesOfANameKeepTheirOrder) {
    Pelno::CHttpClientMapW map;
    map.Add(L"Name", L"first", 1);
    map.Add(L"name", L"second", 2);
    map.Add(L"NAME", nullptr, 4);
    EXPECT_EQ(map.Count(L"nAmE"), 3u);
    DWORD flags = 0;
    EXPECT_STREQ(map.Get(L"name", 1, &flags), L"second");
    EXPECT_EQ(flags, 2u);
    EXPECT_STREQ(map.Get(L"name", 2, &flags), L"");
    EXPECT_EQ(flags, 4u);
    // Past the last value, Get returns nullptr and sets flags back to 0.
    EXPECT_EQ(map.Get(L"name", 3, &flags), nullptr);
    EXPECT_EQ(flags, 0u);
    EXPECT_TRUE(map.Exists(L"NAME", 2));
    EXPECT_FALSE(map.Exists(L"NAME", 3));

    // Removing index 0 shifts "second" down to index 0. Index 5 does not exist, so Remove reports
    // false.
    EXPECT_TRUE(map.Remove(L"nAME", 0));
    EXPECT_STREQ(map.Get(L"name", 0), L"second");
    EXPECT_FALSE(map.Remove(L"name", 5));
    map.RemoveAll(L"Name");
    EXPECT_EQ(map.Count(), 0u);
}

// Names sort without regard to case but keep their spelling, and equal names keep the order they
// were added in. So "b" comes before "B", giving a, b, B, C.
TEST(ClientMap, NamesAreOrderedWithoutRegardToCase) {
    Pelno::CHttpClientMapA map;
    map.Add("b", "2");
    map.Add("C", "3");
    map.Add("a", "1");
    map.Add("B", "2b");
    const char* names[] = {"a", "b", "B", "C"};
    const char* values[] = {"1", "2", "2b", "3"};
    ASSERT_EQ(map.Count(nullptr), 4u);
    for (DWORD i = 0; i < 4; ++i) {
        EXPECT_STREQ(map.GetKey(i), names[i]);
        EXPECT_STREQ(map.Get(i), values[i]);
    }
    EXPECT_EQ(map.GetKey(4), nullptr);
    EXPECT_EQ(map.Get(4u), nullptr);
    // Removing index 1 ("b") moves "B" into its place.
    EXPECT_TRUE(map.Remove(1u));
    EXPECT_STREQ(map.GetKey(1), "B");
    map.Clear();
    EXPECT_TRUE(map.Empty());
}

TEST(ClientMap, SetReplacesOrAdds) {
    Pelno::CHttpClientMapW map;
    map.Set(L"k", L"added", 0, 0);
    map.Add(L"k", L"two");
    // Set on an existing index replaces both value and flags; the earlier Set at index 0 on an
    // absent name added it. Index 2 is past the two values, so it throws code 101.
    map.Set(L"K", L"replaced", 8, 1);
    DWORD flags = 0;
    EXPECT_STREQ(map.Get(L"k", 0), L"added");
    EXPECT_STREQ(map.Get(L"k", 1, &flags), L"replaced");
    EXPECT_EQ(flags, 8u);
    EXPECT_EQ(CatchW([&] { map.Set(L"k", L"x", 0, 2); }).ErrorCode(), 101u);
    EXPECT_STREQ(CatchW([&] { map.Add(nullptr, L"x"); }).GetErrorMessage(),
                 L"CHttpClientMapT::Add: szName can not be NULL.");
    EXPECT_STREQ(CatchW([&] { map.Remove(nullptr, 0); }).GetErrorMessage(),
                 L"CHttpClientMapT::Remove: szName can not be NULL.");
}

}  // namespace
