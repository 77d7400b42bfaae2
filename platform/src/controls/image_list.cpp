/*
 * Keeps lists of equally sized images in memory, and draws them pixel by pixel or hands them out
 * as icons. A list is a handle to a shared object, which the calls look up before doing anything
 * else. Bitmaps come in through a strip cutter shared by the plain and the colour-key add, icons
 * through their own path, and both end as pixels with a colour and a mask bit. Which pixels are
 * masked is therefore settled when an image enters the list, and drawing and icon extraction only
 * read it back.
 */
#include "platform/image_list.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi.h"
#include "platform/handles.h"
#include "platform/images.h"

namespace platform {
namespace {

// One pixel of an image: its colour and whether the mask hides it.
struct ListPixel {
  COLORREF colour = 0;
  bool masked = false;
};

class ImageListObject : public HandleObject {
 public:
  ImageListObject(int cx, int cy, bool masked)
      : HandleObject(HandleKind::kImageList), cx(cx), cy(cy), has_mask(masked) {}
  // Held while images is read or changed, since an add may move the vector's storage. The const
  // fields below need no lock.
  std::mutex mutex;
  const int cx;
  const int cy;
  // Fixed at creation from ILC_MASK. When false, no pixel gets masked, whatever mask or key an add
  // brings.
  const bool has_mask;
  COLORREF background = CLR_NONE;
  std::vector<std::vector<ListPixel>> images;  // cx * cy each, top row first
};

std::shared_ptr<ImageListObject> Find(HIMAGELIST list) {
  return LookupAs<ImageListObject>(list, HandleKind::kImageList);
}

// Reads a bitmap's pixels through a memory DC; empty when it is no bitmap.
std::vector<COLORREF> ReadBitmap(HBITMAP bitmap, int* width, int* height) {
  BITMAP info{};
  // Returning here leaves width and height untouched, so callers start them at 0.
  if (bitmap == 0 || GetObjectW(bitmap, sizeof(info), &info) == 0) return {};
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::vector<COLORREF> pixels;
  if (old != 0) {
    pixels.resize(static_cast<size_t>(info.bmWidth) * info.bmHeight);
    for (int y = 0; y < info.bmHeight; ++y)
      for (int x = 0; x < info.bmWidth; ++x)
        pixels[static_cast<size_t>(y) * info.bmWidth + x] = GetPixel(dc, x, y) & 0xFFFFFF;
    // The bitmap has to leave the DC before DeleteDC, which also frees it to be selected
    // elsewhere.
    SelectObject(dc, old);
  }
  DeleteDC(dc);
  *width = info.bmWidth;
  *height = info.bmHeight;
  return pixels;
}

// Cuts the strip into images; masked(x, y, colour) decides each pixel's mask bit.
template <typename MaskFn>
int AddStrip(HIMAGELIST list, HBITMAP bitmap, MaskFn masked) {
  std::shared_ptr<ImageListObject> object = Find(list);
  if (!object) return -1;
  int width = 0, height = 0;
  std::vector<COLORREF> pixels = ReadBitmap(bitmap, &width, &height);
  if (pixels.empty()) return -1;
  std::lock_guard<std::mutex> lock(object->mutex);
  // Only whole images count: a width of 40 with cx 16 gives 2 images and drops the last 8 columns.
  // A strip narrower than cx still gives one image, whose missing columns keep the default pixel,
  // colour 0 and unmasked.
  int count = std::max(1, width / object->cx);
  int first = static_cast<int>(object->images.size());
  for (int i = 0; i < count; ++i) {
    std::vector<ListPixel> image(static_cast<size_t>(object->cx) * object->cy);
    for (int y = 0; y < object->cy && y < height; ++y) {
      for (int x = 0; x < object->cx; ++x) {
        int sx = i * object->cx + x;
        // Happens only in a strip narrower than cx; otherwise count keeps sx inside the row.
        if (sx >= width) break;
        ListPixel& p = image[static_cast<size_t>(y) * object->cx + x];
        p.colour = pixels[static_cast<size_t>(y) * width + sx];
        p.masked = object->has_mask && masked(sx, y, p.colour);
      }
    }
    object->images.push_back(std::move(image));
  }
  return first;
}

}  // namespace
}  // namespace platform

using platform::Find;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  // The upper bound also keeps an image at 4096 * 4096 = 16777216 pixels or fewer.
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return 0;
  return platform::RegisterHandle(
      std::make_shared<platform::ImageListObject>(cx, cy, (flags & ILC_MASK) != 0));
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  if (!Find(list)) return FALSE;
  // A call still running on this list holds its own shared_ptr, so the object lasts until that
  // call ends.
  platform::CloseHandleEntry(list);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  auto object = Find(list);
  if (!object) return 0;
  std::lock_guard<std::mutex> lock(object->mutex);
  return static_cast<int>(object->images.size());
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  auto object = Find(list);
  if (!object || cx == nullptr || cy == nullptr) return FALSE;
  *cx = object->cx;
  *cy = object->cy;
  return TRUE;
}

// With a mask of 0, mw and mh stay 0 and nothing is masked. Pixels beyond the edge of a smaller
// mask stay visible too.
int ImageList_Add(HIMAGELIST list, HBITMAP bitmap, HBITMAP mask) {
  int mw = 0, mh = 0;
  std::vector<COLORREF> mask_pixels = platform::ReadBitmap(mask, &mw, &mh);
  return platform::AddStrip(list, bitmap, [&](int x, int y, COLORREF) {
    if (x >= mw || y >= mh) return false;
    return mask_pixels[static_cast<size_t>(y) * mw + x] != 0;  // white/set: transparent
  });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF key) {
  // ReadBitmap drops the top byte of its colours, so the key must lose it too or it might never
  // match.
  COLORREF k = key & 0xFFFFFF;
  return platform::AddStrip(list, bitmap, [k](int, int, COLORREF c) { return c == k; });
}

// An index of -1 appends and an existing index overwrites. The icon is not scaled: it is copied
// from its top left corner, cut where it is larger than the list's size and padded where it is
// smaller.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  auto object = Find(list);
  auto image = platform::LookupAs<platform::DecodedImage>(icon, platform::HandleKind::kIcon);
  if (!object || !image) return -1;
  std::lock_guard<std::mutex> lock(object->mutex);
  if (index < -1 || index >= static_cast<int>(object->images.size())) return -1;
  std::vector<platform::ListPixel> pixels(static_cast<size_t>(object->cx) * object->cy);
  for (int y = 0; y < object->cy; ++y) {
    for (int x = 0; x < object->cx; ++x) {
      platform::ListPixel& p = pixels[static_cast<size_t>(y) * object->cx + x];
      if (x >= image->width || y >= image->height) {
        p.masked = object->has_mask;
        continue;
      }
      uint32_t argb = image->pixels[static_cast<size_t>(y) * image->width + x];
      // ARGB has red in bits 16 to 23, COLORREF in the lowest byte: 0xFF112233 becomes 0x00332211.
      p.colour = RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
      // Only an alpha of 0 masks a pixel; partly transparent ones become opaque.
      p.masked = object->has_mask && (argb >> 24) == 0;
    }
  }
  if (index == -1) {
    object->images.push_back(std::move(pixels));
    return static_cast<int>(object->images.size()) - 1;
  }
  object->images[index] = std::move(pixels);
  return index;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  auto object = Find(list);
  if (!object) return FALSE;
  std::lock_guard<std::mutex> lock(object->mutex);
  if (index == -1) {
    object->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= static_cast<int>(object->images.size())) return FALSE;
  // Later images move down by one, so an index a caller has kept may now name another image.
  object->images.erase(object->images.begin() + index);
  return TRUE;
}

// The icon gets its own copy of the pixels, so later changes to the list do not reach it.
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT) {
  auto object = Find(list);
  if (!object) return 0;
  std::lock_guard<std::mutex> lock(object->mutex);
  if (index < 0 || index >= static_cast<int>(object->images.size())) return 0;
  auto icon = std::make_shared<platform::DecodedImage>(platform::HandleKind::kIcon);
  icon->width = object->cx;
  icon->height = object->cy;
  icon->bits_per_pixel = 32;
  for (const platform::ListPixel& p : object->images[index]) {
    uint32_t alpha = p.masked ? 0 : 0xFF000000u;
    icon->pixels.push_back(alpha | (GetRValue(p.colour) << 16) | (GetGValue(p.colour) << 8) |
                           GetBValue(p.colour));
  }
  return platform::RegisterHandle(icon);
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour) {
  auto object = Find(list);
  if (!object) return CLR_NONE;
  std::lock_guard<std::mutex> lock(object->mutex);
  COLORREF old = object->background;
  object->background = colour;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) {
  auto object = Find(list);
  return object ? object->background : CLR_NONE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  auto object = Find(list);
  if (!object) return FALSE;
  std::lock_guard<std::mutex> lock(object->mutex);
  if (index < 0 || index >= static_cast<int>(object->images.size())) return FALSE;
  const auto& image = object->images[index];
  // With ILD_TRANSPARENT or a CLR_NONE background, masked pixels leave the destination as it was.
  // ILD_MASK takes precedence in the loop and draws the mask itself, white for masked and black
  // for visible.
  bool fill_masked = (style & ILD_TRANSPARENT) == 0 && object->background != CLR_NONE;
  for (int row = 0; row < object->cy; ++row) {
    for (int col = 0; col < object->cx; ++col) {
      const platform::ListPixel& p = image[static_cast<size_t>(row) * object->cx + col];
      if (style & ILD_MASK) {
        SetPixel(dc, x + col, y + row, p.masked ? RGB(255, 255, 255) : RGB(0, 0, 0));
      } else if (!p.masked) {
        SetPixel(dc, x + col, y + row, p.colour);
      } else if (fill_masked) {
        SetPixel(dc, x + col, y + row, object->background & 0xFFFFFF);
      }
    }
  }
  return TRUE;
}
