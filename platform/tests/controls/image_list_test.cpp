// Image lists: adding strips, masks and icons, and drawing over what is there.
#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "platform/image_list.h"
#include "platform/images.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A bitmap in a memory DC that the test paints pixel by pixel.
struct Canvas {
  Canvas(int w, int h) : dc(CreateCompatibleDC(0)), bitmap(CreateBitmap(w, h, 1, 32, nullptr)) {
    old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

TEST(ImageList, MaskedImageOverAPatternLeavesKeyPixelsUntouched) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_MASK | ILC_COLOR32, 2, 2);
  ASSERT_NE(list, 0u);
  // Two images side by side: a red square with a white (key) ring, and all red.
  HBITMAP strip;
  {
    Canvas source(8, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        bool ring = x < 4 && (x == 0 || y == 0 || x == 3 || y == 3);
        SetPixel(source.dc, x, y, ring ? kWhite : kRed);
      }
    SelectObject(source.dc, source.old);
    strip = source.bitmap;
    source.bitmap = CreateBitmap(1, 1, 1, 32, nullptr);  // the canvas deletes this one
    source.old = SelectObject(source.dc, source.bitmap);
  }
  EXPECT_EQ(ImageList_AddMasked(list, strip, kWhite), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(cx, 4);
  EXPECT_EQ(cy, 4);

  Canvas target(6, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) SetPixel(target.dc, x, y, (x + y) % 2 ? RGB(0, 0, 255) : RGB(0, 255, 0));
  ASSERT_TRUE(ImageList_Draw(list, 0, target.dc, 1, 1, ILD_TRANSPARENT));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      bool inner = x >= 2 && x <= 3 && y >= 2 && y <= 3;
      COLORREF pattern = (x + y) % 2 ? RGB(0, 0, 255) : RGB(0, 255, 0);
      EXPECT_EQ(GetPixel(target.dc, x, y), inner ? kRed : pattern) << x << "," << y;
    }
  EXPECT_FALSE(ImageList_Draw(list, 2, target.dc, 0, 0, ILD_TRANSPARENT));

  // The icon of an image keeps its mask: a round trip through ReplaceIcon.
  HICON icon = ImageList_GetIcon(list, 0, 0);
  ASSERT_NE(icon, 0u);
  EXPECT_EQ(ImageList_ReplaceIcon(list, 1, icon), 1);
  EXPECT_EQ(ImageList_ReplaceIcon(list, -1, icon), 2);
  EXPECT_EQ(ImageList_ReplaceIcon(list, 7, icon), -1);
  Canvas again(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) SetPixel(again.dc, x, y, RGB(1, 2, 3));
  ImageList_Draw(list, 2, again.dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(GetPixel(again.dc, 0, 0), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(again.dc, 1, 1), kRed);
  EXPECT_TRUE(platform::DestroyImage(icon, platform::HandleKind::kIcon));
  DeleteObject(strip);
  EXPECT_TRUE(ImageList_Destroy(list));
  EXPECT_FALSE(ImageList_Destroy(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
}

TEST(ImageList, BadArgumentsAreRefused) {
  EXPECT_EQ(ImageList_Create(0, 16, ILC_MASK, 1, 1), 0u);
  HIMAGELIST list = ImageList_Create(16, 16, 0, 1, 1);
  EXPECT_EQ(ImageList_Add(list, 0, 0), -1);
  EXPECT_EQ(ImageList_AddMasked(list, 12345, kWhite), -1);
  EXPECT_EQ(ImageList_GetIcon(list, 0, 0), 0u);
  EXPECT_FALSE(ImageList_Remove(list, 0));
  ImageList_Destroy(list);
}

}  // namespace
