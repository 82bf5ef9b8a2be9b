#include "core/rounded_rectangle.h"

#include <algorithm>
#include <cmath>

namespace lintrove {

std::vector<PixelSpan> roundedRectangleSpans(int width, int height, int radius) {
  if (width <= 0 || height <= 0) return {};
  radius = std::clamp(radius, 0, std::min(width, height) / 2);
  std::vector<PixelSpan> spans;
  if (height > 2 * radius) spans.push_back({0, radius, width, height - 2 * radius});
  for (int row = 0; row < radius; ++row) {
    // The arc's inset at this row's edge farther from the corner's centre: a
    // pixel is in when its corner farthest from that centre is.
    const double rise = radius - row;
    const double arcInset = radius - std::sqrt(double(radius) * radius - rise * rise);
    const int inset = static_cast<int>(std::ceil(arcInset - 1e-9));
    spans.push_back({inset, row, width - 2 * inset, 1});
    spans.push_back({inset, height - 1 - row, width - 2 * inset, 1});
  }
  return spans;
}

}  // namespace lintrove
