#include "core/rounded_rectangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lintrove {
namespace {

// Every pixel of the box, marked by how many spans cover it.
std::vector<std::vector<int>> coverage(int width, int height, int radius) {
  std::vector<std::vector<int>> grid(height, std::vector<int>(width, 0));
  for (const PixelSpan& span : roundedRectangleSpans(width, height, radius)) {
    for (int y = span.y; y < span.y + span.height; ++y) {
      for (int x = span.x; x < span.x + span.width; ++x) ++grid.at(y).at(x);
    }
  }
  return grid;
}

// Inside the rounded outline when all four corners of the pixel are: the
// reading the spans must match.
bool whollyInside(int x, int y, int width, int height, double radius) {
  for (const double cx : {double(x), x + 1.0}) {
    for (const double cy : {double(y), y + 1.0}) {
      const double nearestX = std::clamp(cx, radius, width - radius);
      const double nearestY = std::clamp(cy, radius, height - radius);
      if (std::hypot(cx - nearestX, cy - nearestY) > radius + 1e-9) return false;
    }
  }
  return true;
}

TEST(RoundedRectangle, CoversEveryPixelWhollyInsideExactlyOnce) {
  struct Case {
    int width, height, radius, effectiveRadius;
  };
  for (const Case c : {Case{880, 64, 20, 20}, Case{40, 40, 20, 20}, Case{30, 7, 20, 3},
                       Case{12, 9, 0, 0}, Case{50, 41, 5, 5}}) {
    const auto grid = coverage(c.width, c.height, c.radius);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        ASSERT_EQ(grid[y][x], whollyInside(x, y, c.width, c.height, c.effectiveRadius) ? 1 : 0)
            << c.width << "x" << c.height << " r" << c.radius << " at " << x << "," << y;
      }
    }
  }
}

TEST(RoundedRectangle, AnEmptyBoxHasNoSpans) {
  EXPECT_TRUE(roundedRectangleSpans(0, 10, 4).empty());
  EXPECT_TRUE(roundedRectangleSpans(10, 0, 4).empty());
}

}  // namespace
}  // namespace lintrove
