// Damaged stored forms of the library's geometry, record and spatial-index classes: bit flips, cut
// lengths, counts at their limits and references to nothing or to an object of another
// class. Each form is read into a fresh object, which is then used as the renderer uses
// it (its box, its drawing, its form written back) and released. A reader may refuse
// or raise the kernel's error; nothing may crash, hang or read outside its bytes.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "geo_fixture.h"
#include "gnx/factory.h"
#include "gnx/ptr_array.h"
#include "gnx/sort.h"
#include "gnx/stream.h"
#include "gnx/string_table.h"
#include "gnxgeo/address.h"
#include "gnxgeo/area_circle.h"
#include "gnxgeo/bound_image.h"
#include "gnxgeo/circle.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/directed_point.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_index_ex.h"
#include "gnxgeo/geo_index_new.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_query_context.h"
#include "gnxgeo/label.h"
#include "gnxgeo/line_circle.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgeo/street.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

using TBytes = std::vector<uint8_t>;

constexpr uint16_t kOtherPage = 8;   // a string table lives there
constexpr uint16_t kNowherePage = 77;

struct TClassCase {
  const char* name;
  std::function<CAnyObject*()> make;
};

template <class T>
TClassCase Case(const char* name, std::function<void(T*)> fill = nullptr) {
  return {name, [fill] {
            T* object = new T;
            if (fill) fill(object);
            return static_cast<CAnyObject*>(object);
          }};
}

void Points(CPoly* poly) {
  for (TCoord i = 0; i < 6; ++i) poly->GetPoints()->Append(TCoord(i * 7 - 20), TCoord(i * i - 9));
}

class StoredFormsFuzzTest : public testing::GeoTest {
 protected:
  void SetUp() override {
    GeoTest::SetUp();
    m_Other = new CStringTable(CString(u"not a geometry"));
    m_Other->GetObjectID()->SetPageID(kOtherPage);
    m_Other->GetObjectID()->SetBlockID(9);
    m_Cache->EnterInstance(m_Other);
  }
  void TearDown() override {
    delete m_Other;
    GeoTest::TearDown();
  }

  static void Storage(CStream& stream) { stream.SetLocalFlags(CAnyObject::kStorageStream); }

  static TBytes Written(CAnyObject* object) {
    CStream stream;
    Storage(stream);
    object->ObjectToBuffer(&stream);
    const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
    return TBytes(bytes, bytes + stream.GetSize());
  }

  static TBytes Mutated(TBytes bytes, std::mt19937& random) {
    const auto at = [&](size_t room) { return bytes.size() > room ? random() % (bytes.size() - room + 1) : 0; };
    switch (random() % 5) {
      case 0:  // bit flips
        for (int i = 0, n = 1 + int(random() % 6); i < n && !bytes.empty(); ++i)
          bytes[random() % bytes.size()] ^= uint8_t(1u << (random() % 8));
        break;
      case 1:  // cut short
        bytes.resize(bytes.empty() ? 0 : random() % bytes.size());
        break;
      case 2:  // a count or length at its limits
        if (bytes.size() >= 4) {
          const uint32_t limits[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x10000u, 0};
          const uint32_t v = limits[random() % 5];
          const size_t p = at(4);
          for (int i = 0; i < 4; ++i) bytes[p + i] = uint8_t(v >> (8 * i));
        }
        break;
      case 3:  // a reference to nothing or to an object of another class
        if (bytes.size() >= 8) {
          const uint16_t page = random() % 2 ? kOtherPage : kNowherePage;
          const size_t p = at(8);
          const uint16_t words[] = {page, 9, 0, 0};
          for (int i = 0; i < 4; ++i) bytes[p + 2 * i] = uint8_t(words[i]), bytes[p + 2 * i + 1] = uint8_t(words[i] >> 8);
        }
        break;
      default:  // garbage after the form
        for (int i = 0, n = 1 + int(random() % 16); i < n; ++i) bytes.push_back(uint8_t(random()));
        break;
    }
    return bytes;
  }

  // Uses what was read as the layers and the renderer use it: a geometry's box and
  // drawing, an index's search over the whole map.
  static void Use(CAnyObject* object) {
    if (auto* geo = dynamic_cast<CGeoType*>(object)) {
      TRect r;
      geo->GetMbr(r);
      CRect rect;
      geo->GetMbr(rect);
      geo->DoPaint(nullptr, nullptr);
    }
    CRect all(-32768, -32768, 32767, 32767);
    CAnyPtrArray found;
    if (auto* index = dynamic_cast<CGeoIndex*>(object)) index->SelectByRect(&all, &found, CQueryContext::opIntersect);
    if (auto* index = dynamic_cast<CGeoIndexNew*>(object)) {
      CPtr<CGeoQueryContext> query(new CGeoQueryContext);
      query->SetOperationType(CQueryContext::opIntersect);
      query->SetOperandType(0, CQueryContext::otConstant);
      query->SetOperandConst(0, &all);
      index->GroupSelect(query.Get(), &found, kSortNone);
    }
  }

  // Reads bytes into a fresh object and uses it; the kernel's error is a clean end.
  void ReadAndUse(const TClassCase& c, const TBytes& bytes) {
    CAnyObject* object = c.make();
    try {
      CStream stream;
      Storage(stream);
      if (!bytes.empty()) stream.Write(const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()));
      stream.Seek(0);
      if (object->ObjectFromBuffer(&stream)) {
        Use(object);
        Written(object);
      }
    } catch (const gnxsys::CException&) {
    }
    delete object;
  }

  CStringTable* m_Other = nullptr;
};

TEST_F(StoredFormsFuzzTest, DamagedFormsAreRefusedOrReadSafely) {
  const TClassCase cases[] = {
      Case<CGeoPoint>("CGeoPoint", [](CGeoPoint* p) { p->SetValue(3, -4); }),
      Case<CCircle>("CCircle"),
      Case<CAreaCircle>("CAreaCircle"),
      Case<CLineCircle>("CLineCircle"),
      Case<CDirectedPoint>("CDirectedPoint"),
      Case<CPolygon>("CPolygon", Points),
      Case<CPolyline>("CPolyline", Points),
      Case<CComplexArea>("CComplexArea"),
      Case<CLabel>("CLabel"),
      Case<CBoundImage>("CBoundImage"),
      Case<CAddress>("CAddress", [](CAddress* a) { a->SetAddress(CString(u"12/5")); }),
      Case<CStreetInscrip>("CStreetInscrip"),
      Case<CGeoIndex>("CGeoIndex"),
      Case<CGeoNode>("CGeoNode"),
      Case<CGeoLeaf>("CGeoLeaf"),
      Case<CGeoIndexEx>("CGeoIndexEx"),
      Case<CGeoIndexNew>("CGeoIndexNew"),
      Case<CGeoNodeNew>("CGeoNodeNew"),
      Case<CGeoLeafNew>("CGeoLeafNew"),
  };
  std::mt19937 random(119);
  for (const TClassCase& c : cases) {
    SCOPED_TRACE(c.name);
    CAnyObject* seed = c.make();
    TBytes form = Written(seed);
    delete seed;
    for (int round = 0; round < 400; ++round) ReadAndUse(c, Mutated(form, random));
    // Every cut of the form.
    for (size_t cut = 0; cut < form.size(); ++cut) ReadAndUse(c, TBytes(form.begin(), form.begin() + cut));
  }
  // An area of three contours, one of them resolving, one to another class, one to
  // nothing.
  auto* outer = new CPolygon;
  outer->FromRect(0, 0, 10, 20);
  outer->GetObjectID()->SetPageID(kOtherPage);
  outer->GetObjectID()->SetBlockID(11);
  m_Cache->EnterInstance(outer);
  TBytes area = {3, 0, 0, 0};
  for (uint16_t page : {kOtherPage, kOtherPage, kNowherePage})
    for (uint16_t v : {page, uint16_t(page == kOtherPage && area.size() == 4 ? 11 : 9), uint16_t(0), uint16_t(0)})
      area.push_back(uint8_t(v)), area.push_back(uint8_t(v >> 8));
  const TClassCase complex = Case<CComplexArea>("CComplexArea");
  for (int round = 0; round < 300; ++round) ReadAndUse(complex, Mutated(area, random));
  delete outer;
  m_Canvas.m_Calls.clear();
}

}  // namespace
}  // namespace gnx
