/*
 * Compiles an empty program and checks its exact bytes, entry address 3 first.
 */
#include "tests/harness.h"

#include <gtest/gtest.h>

using namespace pgmc::test;

TEST(smoke, smallestProgram) {
    auto r = compile("PROGRAM P; BEGIN END.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.pgm, (Bytes{3, 0, 0, 112, 8, 0, 0, 0, 0}));
}
