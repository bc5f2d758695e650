/*
 * Checks that SeTranslator, given a structured exception's code and pointers, throws a
 * CSEHException holding that code plus byte-equal copies of the record and context, each at its
 * own address.
 */
#include "app/online/SEHException.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SEHException, TranslatorThrowsTheCodeWithCopiesOfRecordAndContext) {
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = reinterpret_cast<void*>(0x00401234);
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = 1;  // a write
    record.ExceptionInformation[1] = 0;  // at address 0
    CONTEXT context{};
    // Filling the context from live registers makes the later comparison meaningful beyond a
    // zeroed structure.
    RtlCaptureContext(&context);
    EXCEPTION_POINTERS pointers{&record, &context};

    bool caught = false;
    try {
        SeTranslator(EXCEPTION_ACCESS_VIOLATION, &pointers);
    } catch (const CSEHException& e) {
        caught = true;
        EXPECT_EQ(e.code, EXCEPTION_ACCESS_VIOLATION);
        EXPECT_EQ(std::memcmp(&e.record, &record, sizeof(record)), 0);
        EXPECT_EQ(std::memcmp(&e.context, &context, sizeof(context)), 0);
        // Copies: the exception outlives the system's records.
        EXPECT_NE(&e.record, &record);
        EXPECT_NE(&e.context, &context);
    }
    // Fails if the translator returned without throwing, or threw another type.
    EXPECT_TRUE(caught);
}

}  // namespace
