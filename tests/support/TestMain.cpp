// Entry point of every test executable: one COM apartment for the process's
// main thread and libcurl's process-wide state, then GoogleTest.
#include "core/base/Handles.h"
#include "core/net/CurlGlobal.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    core::ComApartment com;
    core::CurlGlobal curl;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
