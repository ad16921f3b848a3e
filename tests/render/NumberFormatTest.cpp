#include <gtest/gtest.h>

TEST(NumberFormat, Builds) {
  SUCCEED();
}
