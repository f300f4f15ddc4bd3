#include <gtest/gtest.h>

#include "search.h"

TEST(Search, FindsHighestPrime) { EXPECT_EQ(loQuarn("100"), 97); }
