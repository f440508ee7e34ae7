#include <gtest/gtest.h>

// The tables' runner under node. The page has one thread, so the case that shares the filter
// across threads has nothing to check there; a --gtest_filter given on the command line wins.
int main(int argc, char** argv) {
    GTEST_FLAG_SET(filter, "-TagFilterTest.ChecksAgreeAcrossThreads");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
