#pragma once
#include <chrono>
#include <functional>

namespace rimbalo::com {

// How long a run waits on the spreadsheet application before it gives up on it.
struct ComLimits {
  using Duration = std::chrono::milliseconds;
  Duration busy{30000};          // a call the application keeps rejecting as busy
  Duration call{60000};          // any call that never returns
  Duration lengthyCall{600000};  // opening, saving, exporting and copying, which may take long
  Duration afterStop{5000};      // a call still in hand once the user has stopped the run
  Duration afterQuit{10000};     // the application going once told to quit
};

// Whether Windows has a printer the application can lay pages out for.
bool AnyPrinterInstalled();

}  // namespace rimbalo::com
