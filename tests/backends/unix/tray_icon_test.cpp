// The tray icon's keyboard at every size a tray may give it: inside the square, the keys on
// the body and apart from each other, the whole centred.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "backends/unix/tray_icon.h"

namespace platform::unix_shared {
namespace {

bool Inside(const TrayIconRect& in, const TrayIconRect& out) {
  return in.left >= out.left && in.top >= out.top && in.right <= out.right &&
         in.bottom <= out.bottom;
}
bool Apart(const TrayIconRect& a, const TrayIconRect& b) {
  return a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
}

TEST(TrayIcon, EverySizeKeepsItsKeysApartOnTheBody) {
  for (int size = 12; size <= 128; ++size) {
    const std::vector<TrayIconRect> shape = TrayIconShape(size);
    ASSERT_EQ(shape.size(), 12u) << size;
    const TrayIconRect& body = shape[0];
    EXPECT_TRUE(Inside(body, {0, 0, size, size, 0})) << size;
    // Centred, to the pixel.
    EXPECT_LE(std::abs(body.left - (size - body.right)), 1) << size;
    EXPECT_LE(std::abs(body.top - (size - body.bottom)), 1) << size;
    // It fills most of the square's width at every size.
    EXPECT_GE(body.right - body.left, size * 3 / 4) << size;
    for (std::size_t i = 1; i < shape.size(); ++i) {
      EXPECT_NE(shape[i].rgb, body.rgb) << size;
      EXPECT_LT(shape[i].left, shape[i].right) << size << " part " << i;
      EXPECT_LT(shape[i].top, shape[i].bottom) << size << " part " << i;
      // A key's edge never touches the body's: a line of the body shows around each.
      EXPECT_TRUE(Inside(shape[i], {body.left + 1, body.top + 1, body.right - 1,
                                    body.bottom - 1, 0}))
          << size << " part " << i;
      for (std::size_t j = i + 1; j < shape.size(); ++j)
        EXPECT_TRUE(Apart(shape[i], shape[j])) << size << " parts " << i << ", " << j;
    }
  }
}

}  // namespace
}  // namespace platform::unix_shared
