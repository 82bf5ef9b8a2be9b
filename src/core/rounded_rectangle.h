#pragma once
// A rectangle with rounded corners as whole pixels, for window shapes.
#include <vector>

namespace lintrove {

struct PixelSpan {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelSpan&) const = default;
};

// The rectangle of `width` by `height` with its corners rounded by `radius`
// (at most half the shorter side), as spans that together cover it exactly:
// a pixel belongs to it when it lies wholly inside the rounded outline, so
// that where the window cannot blend, no pixel half of the panel and half
// clear (black there) is shown. The body first, then one span per row of the
// top and bottom corners.
std::vector<PixelSpan> roundedRectangleSpans(int width, int height, int radius);

}  // namespace lintrove
