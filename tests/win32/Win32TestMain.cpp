#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

// Registers the common controls as the program does, then runs the tests.
int main(int argc, char** argv) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
