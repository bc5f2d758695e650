// Entry point of every test executable: one COM apartment for the process's
// main thread, then GoogleTest.
#include "core/Handles.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    core::ComApartment com;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
