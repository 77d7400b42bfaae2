// CGeoClassMemo: whether objects of a class are geometries themselves, asked of the
// class once for a run of objects of that class rather than once per object (the
// question walks the class chain by name). Meant for the records of one drawing pass,
// whose classes stay registered while it runs.
#pragma once

namespace gnx {

class CAnyObject;
class CClass;
class CGeoType;

class CGeoClassMemo {
 public:
  // The same answer as CGeoType::GetGeoType(object).
  CGeoType* GeoTypeOf(CAnyObject* object);

 private:
  CClass* m_Class = nullptr;
  bool m_IsGeoType = false;
};

}  // namespace gnx
