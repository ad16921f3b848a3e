#pragma once
#include <vector>

#include "render/DisplayList.h"
#include "settings/Profile.h"

// How the preview window lays out its pages, shared by both front-ends: the zoom (a percent
// of the printed size on a 96 dpi screen, or 0 for fitting the window), the pages one under
// the other, and the size and zoom kept in the preview's own settings section.

namespace rimbalo {

inline constexpr int kPreviewFit = 0;
inline constexpr int kPreviewGap = 8;  // pixels around and between the pages

// The preview window's size in pixels and its zoom, as stored ("Preview": Width, Height, Zoom).
struct PreviewState {
  int width = 0;  // 0: the front-end's default
  int height = 0;
  int zoom = kPreviewFit;
};
PreviewState ReadPreviewState(const Profile& section);
void WritePreviewState(Profile& section, const PreviewState& state);

// Pixels per point for `zoom` in a viewport of `viewWidth` × `viewHeight` pixels: a whole page
// in the viewport when fitting.
double PreviewScale(int zoom, const std::vector<render::Page>& pages, int viewWidth,
                    int viewHeight);
// The zoom one step in (`in`) or out from what `scale` shows, within 10 %..400 %.
int NextZoom(double scale, bool in);

// Where each page stands at `scale`, one under the other, centred in `viewWidth`; and the
// whole height (in `height`) and width (in `width`) they take.
struct PagePlace {
  int x = 0, y = 0, width = 0, height = 0;
};
std::vector<PagePlace> PlacePages(const std::vector<render::Page>& pages, double scale,
                                  int viewWidth, int& width, int& height);
// The top of the page after (`forward`) or before the one showing at `scrollY`.
int NextPageTop(const std::vector<PagePlace>& places, int scrollY, bool forward);

}  // namespace rimbalo
