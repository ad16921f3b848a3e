/*
 * Turns a zoom setting into a scale in pixels per point, places pages at that scale in one column,
 * and finds the next zoom step or page top. NextZoom and PlacePages take a scale such as
 * PreviewScale gives; NextPageTop works on the places PlacePages returns. Only constants are
 * shared between calls.
 */
#include "dialog/PreviewZoom.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rimbalo {

namespace {

constexpr double kPixelsPerPointAt100 = 96.0 / 72.0;
// Must stay ascending: NextZoom takes the first match from either end, and the ends serve as
// limits.
constexpr std::array<int, 15> kZooms = {10,  25,  33,  50,  67,  75,  90, 100,
                                        110, 125, 150, 175, 200, 300, 400};

}  // namespace

PreviewState ReadPreviewState(const Profile& section) {
  PreviewState state;
  state.width = std::clamp(section.ReadInt("Width", 0), 0, 20000);
  state.height = std::clamp(section.ReadInt("Height", 0), 0, 20000);
  const int zoom = section.ReadInt("Zoom", kPreviewFit);
  // Fit is tested before clamping, which would turn its 0 into 10.
  state.zoom = zoom == kPreviewFit ? kPreviewFit : std::clamp(zoom, kZooms.front(), kZooms.back());
  return state;
}

void WritePreviewState(Profile& section, const PreviewState& state) {
  section.WriteInt("Width", state.width);
  section.WriteInt("Height", state.height);
  section.WriteInt("Zoom", state.zoom);
}

double PreviewScale(int zoom, const std::vector<render::Page>& pages, int viewWidth,
                    int viewHeight) {
  if (zoom != kPreviewFit) return zoom / 100.0 * kPixelsPerPointAt100;
  if (pages.empty() || pages.front().width <= 0 || pages.front().height <= 0)
    return kPixelsPerPointAt100;
  // Only the first page decides the fit: 600 × 800 points in 616 × 416 pixels gives min(1.0, 0.5)
  // = 0.5.
  const double across = (viewWidth - 2.0 * kPreviewGap) / pages.front().width;
  const double down = (viewHeight - 2.0 * kPreviewGap) / pages.front().height;
  // A viewport narrower than its two gaps would otherwise give a negative scale.
  return std::max(0.05, std::min(across, down));
}

int NextZoom(double scale, bool in) {
  const double percent = scale / kPixelsPerPointAt100 * 100;
  // The half percent keeps rounding from returning the step already shown; 52.5 % goes in to 67
  // and out to 50.
  if (in) {
    for (int zoom : kZooms)
      if (zoom > percent + 0.5) return zoom;
    return kZooms.back();
  }
  for (auto it = kZooms.rbegin(); it != kZooms.rend(); ++it)
    if (*it < percent - 0.5) return *it;
  return kZooms.front();
}

std::vector<PagePlace> PlacePages(const std::vector<render::Page>& pages, double scale,
                                  int viewWidth, int& width, int& height) {
  std::vector<PagePlace> places;
  width = 0;
  int y = kPreviewGap;
  for (const render::Page& page : pages) {
    PagePlace place;
    place.width = static_cast<int>(std::lround(page.width * scale));
    place.height = static_cast<int>(std::lround(page.height * scale));
    place.y = y;
    y += place.height + kPreviewGap;
    width = std::max(width, place.width + 2 * kPreviewGap);
    places.push_back(place);
  }
  // A second pass, since centring needs the widest page.
  for (PagePlace& place : places)
    place.x = std::max(kPreviewGap, (std::max(viewWidth, width) - place.width) / 2);
  height = y;
  return places;
}

int NextPageTop(const std::vector<PagePlace>& places, int scrollY, bool forward) {
  if (places.empty()) return 0;
  if (forward) {
    // Page heights 100 and 200 give tops 0 and 108; from 50, forward is 108, back 0.
    for (const PagePlace& place : places)
      if (place.y - kPreviewGap > scrollY) return place.y - kPreviewGap;
    return places.back().y - kPreviewGap;
  }
  for (auto it = places.rbegin(); it != places.rend(); ++it)
    if (it->y - kPreviewGap < scrollY) return it->y - kPreviewGap;
  return 0;
}

}  // namespace rimbalo
