#pragma once
#include <string>
#include <vector>

#include "render/DisplayList.h"

namespace rimbalo {

// The preview window as the dialog core sees it: a window of its own beside the main
// window, showing a company's pages. A front-end implements it; every call comes on the
// window's thread.
class PreviewWindow {
 public:
  virtual ~PreviewWindow() = default;
  virtual bool IsOpen() const = 0;
  // Opens the window, or brings it up, titled `title` with `pages` one under the other,
  // and `note` in one line above them (no line when empty).
  virtual void Show(const std::string& title, const std::vector<render::Page>& pages,
                    const std::string& note) = 0;
  virtual void Close() = 0;
};

}  // namespace rimbalo
