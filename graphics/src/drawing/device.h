// What the drawing objects and the canvas share about device objects: which handles
// are the platform's stock objects (never deleted by anyone), deletion of what an
// object made, and a selection that puts the previous object back when it goes.
#pragma once

#include <cstdint>

namespace gnx::graphics {

// A stock pen, brush, font or palette, or a system-colour brush.
bool IsStockObject(uint32_t object);
// Deletes object unless it is 0 or a stock object.
void DeleteMade(uint32_t object);
// 0 when both are the same handle, else object: for freeing a previous handle that
// is not the one now in use.
inline uint32_t Unless(uint32_t object, uint32_t inUse) { return object == inUse ? 0 : object; }

// Selects object into dc for the scope; the object that came out goes back at the
// end. Nothing for dc 0 or object 0.
class CScopedSelect {
 public:
  CScopedSelect(uint32_t dc, uint32_t object);
  ~CScopedSelect();
  CScopedSelect(const CScopedSelect&) = delete;
  CScopedSelect& operator=(const CScopedSelect&) = delete;

 private:
  uint32_t m_Dc;
  uint32_t m_Previous;
};

// Sets dc's mix mode for the scope and puts the previous one back.
class CScopedRop2 {
 public:
  CScopedRop2(uint32_t dc, int mode);
  ~CScopedRop2();
  CScopedRop2(const CScopedRop2&) = delete;
  CScopedRop2& operator=(const CScopedRop2&) = delete;

 private:
  uint32_t m_Dc;
  int m_Previous;
};

// Deletes a handle made for one call at the end of the scope.
class CScopedObject {
 public:
  explicit CScopedObject(uint32_t object) : m_Object(object) {}
  ~CScopedObject() { DeleteMade(m_Object); }
  CScopedObject(const CScopedObject&) = delete;
  CScopedObject& operator=(const CScopedObject&) = delete;
  uint32_t Get() const { return m_Object; }
  // The handle is kept by the caller from now on.
  uint32_t Keep() {
    uint32_t object = m_Object;
    m_Object = 0;
    return object;
  }

 private:
  uint32_t m_Object;
};

// The screen's device context for the length of a scope.
class CScreenDC {
 public:
  CScreenDC();
  ~CScreenDC();
  CScreenDC(const CScreenDC&) = delete;
  CScreenDC& operator=(const CScreenDC&) = delete;
  uint32_t Get() const { return m_Dc; }

 private:
  uint32_t m_Dc;
};

}  // namespace gnx::graphics
