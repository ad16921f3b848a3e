#include <gtest/gtest.h>

TEST(ChartLayout, Builds) {
  SUCCEED();
}
