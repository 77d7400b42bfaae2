// Test support of the map layers: a registered record class whose geometry sits in a
// reference to CGeoType (the layer gives it database type "geo") and whose label is an
// inscription field, small geometry makers, and a registry fixture with the recording
// canvas installed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "gnx/class.h"
#include "gnx/factory.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnx/string.h"
#include "gnx/testing/registry_fixture.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"

namespace gnx::testing {

class CMapRecord : public CAnyObject {
 public:
  CRef<CGeoType> m_Shape;
  CString m_Name;
  GNX_MEMBERS(CMapRecord);
};

inline constexpr const char16_t* kMapRecordText =
    u"<class name='CMapRecord' title='Map record' description='a record' package='test' module='test' "
    u"platform='' version='1.0.0'> <public> <parent name='CAnyObject'/> </public> <public> <field "
    u"name='m_Shape'> <type name='CRef'> <type name='CGeoType'/> </type> </field> <field name='m_Name' "
    u"db_type='inscription'> <type name='CString'/> </field> </public> </class>";

inline CPolyline* MapLine(std::vector<TPoint> points) {
  auto* line = new CPolyline;
  line->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
  return line;
}

inline CPolygon* MapSquare(TCoord x1, TCoord y1, TCoord x2, TCoord y2) {
  auto* p = new CPolygon;
  p->FromRect(x1, y1, x2, y2);
  return p;
}

class LayerFixture : public ClassRegistryTest {
 protected:
  void SetUp() override {
    ClassRegistryTest::SetUp();
    // The graphics library first, as the kernel connects what a library imports before it.
    ASSERT_TRUE(RegisterLibrary("libGNXGraphics.so", u"GNXGraphics.dll"));
    ASSERT_TRUE(RegisterLibrary("libGNXGeoObject.so", u"GNXGeoObject.dll"));
    CClass::Register(new CFactory<CMapRecord>, CString(kMapRecordText));
    m_Class = m_Host.FindClass(CString(u"CMapRecord"));
    ASSERT_NE(m_Class, nullptr);
    m_Before = SetCanvasAccess(&m_Canvas);
  }
  void TearDown() override {
    SetCanvasAccess(m_Before);
    m_Keep.clear();
    ClassRegistryTest::TearDown();
  }

  CLayer* NewLayer() {
    auto* layer = new CLayer;
    m_Keep.emplace_back(layer);
    layer->SetTableClass(m_Class, true);
    return layer;
  }
  CMapRecord* Record(CGeoType* shape, const char16_t* name = u"") {
    auto* record = static_cast<CMapRecord*>(m_Class->CreateInstance());
    if (shape) record->m_Shape = shape;
    record->m_Name = name;
    m_Keep.emplace_back(record);
    return record;
  }
  // The object, held until the test ends.
  template <class T>
  T* Keep(T* object) {
    m_Keep.emplace_back(object);
    return object;
  }
  // The first letters of the members' names, sorted.
  static std::string NamesOf(CAnyCollection* c) {
    std::string names;
    for (uint32_t i = 0; i < c->GetCount(); ++i)
      names += static_cast<char>(static_cast<CMapRecord*>(c->DoGetInstance(i))->m_Name.GetBuffer()[0]);
    std::sort(names.begin(), names.end());
    return names;
  }

  CClass* m_Class = nullptr;
  RecordingCanvas m_Canvas;
  CCanvasAccess* m_Before = nullptr;
  std::vector<CPtr<CAnyObject>> m_Keep;
};

}  // namespace gnx::testing
