#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestPackage.h"
#include "xlsx/Workbook.h"

// The base of engine tests that work with packages in a fresh folder of their own.

namespace rimbalo::xlsx::test {

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // Writes a package named `name` into the test's folder with `write`; returns its path.
  std::filesystem::path Write(const std::string& name,
                              void (*write)(const std::filesystem::path&)) {
    auto file = folder_ / name;
    write(file);
    return file;
  }
  // Saves `book` as `name` in the test's folder, checks the package and returns its path.
  std::filesystem::path Save(Workbook& book, const std::string& name) {
    auto file = folder_ / name;
    book.SaveAs(file);
    EXPECT_EQ(CheckPackage(file), "") << name;
    return file;
  }

  std::filesystem::path folder_;
};

}  // namespace rimbalo::xlsx::test
