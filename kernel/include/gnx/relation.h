// CAnyRelation: one concrete link between two objects, with the names of the fields
// that form it (the referring field of the origin, the field of the destination that
// is referred to).
//
// Stored form: m_Origin, m_Destination (8-byte references), m_OriginField and
// m_DestinationField in the string's form, then the common metadata part.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/member_table.h"
#include "gnx/metadata.h"
#include "gnx/reference.h"
#include "gnx/string.h"

namespace gnx {

class CAnyRelation : public CAnyMetadata {
 public:
  static constexpr uint32_t kOwnFixedSize = 16;

  CAnyRelation() = default;
  ~CAnyRelation() override = default;

  // Sets the four fields (null names leave empty texts).
  void DoCreate(CAnyObject* origin, CAnyObject* destination, const char16_t* originField,
                const char16_t* destinationField);
  // The referenced objects; an empty reference yields a new plain object.
  CAnyObject* DoGetOrigin() { return m_Origin.Get(); }
  CAnyObject* DoGetDestination() { return m_Destination.Get(); }
  const CString& GetOriginField() const { return m_OriginField; }
  const CString& GetDestinationField() const { return m_DestinationField; }

  bool ObjectToBuffer(CStream* stream) override;
  // False on a truncated stream.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 protected:
  GNX_MEMBERS(CAnyRelation);

 private:
  CRef<CAnyObject> m_Origin;
  CRef<CAnyObject> m_Destination;
  CString m_OriginField;
  CString m_DestinationField;
};

}  // namespace gnx
