#include <gtest/gtest.h>

TEST(SheetLayout, Builds) { SUCCEED(); }
