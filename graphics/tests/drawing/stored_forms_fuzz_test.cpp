// Damaged stored forms of the library's drawing objects: bit flips, cut lengths, counts
// and sizes at their limits, garbage after the form. Each form is read into a fresh
// object; one that reads is then used as the canvas uses it (its device object made
// and selected into a memory canvas, then given back) and written back. A reader may
// refuse; nothing may crash or read outside its bytes.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "drawing/drawing_fixture.h"
#include "gnxgraphics/background.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/gradient.h"
#include "gnxgraphics/image.h"
#include "gnxgraphics/palette.h"
#include "gnxgraphics/pen.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

using TBytes = std::vector<uint8_t>;

// Makes an object, and uses one that has read its form on the canvas.
struct TClassCase {
  const char* name;
  std::function<CAnyObject*()> make;
  std::function<void(CAnyObject*, CCanvas*)> use;
};

template <class T>
TClassCase Case(const char* name, std::function<void(T*, CCanvas*)> use = nullptr) {
  return {name, [] { return static_cast<CAnyObject*>(new T); },
          [use](CAnyObject* object, CCanvas* canvas) {
            if (use) use(static_cast<T*>(object), canvas);
          }};
}

template <class T>
void SelectAndGiveBack(T* style, CCanvas* canvas) {
  style->Validate(canvas);
  style->Release(canvas);
}

TBytes Written(CAnyObject* object) {
  CStream stream;
  object->ObjectToBuffer(&stream);
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  return TBytes(bytes, bytes + stream.GetSize());
}

TBytes Mutated(TBytes bytes, std::mt19937& random) {
  switch (random() % 4) {
    case 0:
      for (int i = 0, n = 1 + int(random() % 6); i < n && !bytes.empty(); ++i)
        bytes[random() % bytes.size()] ^= uint8_t(1u << (random() % 8));
      break;
    case 1:
      bytes.resize(bytes.empty() ? 0 : random() % bytes.size());
      break;
    case 2:
      if (bytes.size() >= 4) {
        const uint32_t limits[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x10000u, 0};
        const uint32_t v = limits[random() % 5];
        const size_t p = random() % (bytes.size() - 3);
        for (int i = 0; i < 4; ++i) bytes[p + i] = uint8_t(v >> (8 * i));
      }
      break;
    default:
      for (int i = 0, n = 1 + int(random() % 16); i < n; ++i) bytes.push_back(uint8_t(random()));
      break;
  }
  return bytes;
}

class DrawingFormsFuzzTest : public testing::DrawingTest {
 protected:
  void ReadAndUse(const TClassCase& c, const TBytes& bytes) {
    CAnyObject* object = c.make();
    try {
      CStream stream;
      stream.SetLocalFlags(CAnyObject::kStorageStream);  // as the object store reads
      if (!bytes.empty()) stream.Write(const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()));
      stream.Seek(0);
      if (object->ObjectFromBuffer(&stream)) {
        CCanvas canvas;
        canvas.AttachToDevice(m_Dc, false, false, false);
        c.use(object, &canvas);
        canvas.Release(false);
        Written(object);
      }
    } catch (const gnxsys::CException&) {
    }
    delete object;
  }
};

TEST_F(DrawingFormsFuzzTest, DamagedFormsAreRefusedOrReadSafely) {
  const TClassCase cases[] = {
      Case<CPen>("CPen", SelectAndGiveBack<CPen>),
      Case<CBrush>("CBrush", SelectAndGiveBack<CBrush>),
      Case<CFont>("CFont", SelectAndGiveBack<CFont>),
      Case<CPalette>("CPalette", [](CPalette* p, CCanvas* canvas) { p->Release(canvas); }),
      Case<CBackground>("CBackground", [](CBackground* b, CCanvas* canvas) { b->Validate(canvas); }),
      Case<CBitmap>("CBitmap"),
      Case<CImage>("CImage"),
      Case<CGradient>("CGradient"),
      Case<CPoint>("CPoint"),
      Case<CRect>("CRect"),
      Case<CScaler>("CScaler"),
  };
  std::mt19937 random(107);
  for (const TClassCase& c : cases) {
    SCOPED_TRACE(c.name);
    CAnyObject* seed = c.make();
    const TBytes form = Written(seed);
    delete seed;
    for (int round = 0; round < 300; ++round) ReadAndUse(c, Mutated(form, random));
    for (size_t cut = 0; cut < form.size(); ++cut) ReadAndUse(c, TBytes(form.begin(), form.begin() + cut));
  }
  ExpectOwnObjects();
}

}  // namespace
}  // namespace gnx
