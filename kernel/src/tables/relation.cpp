/*
 * Links two objects, an origin and a destination, and names the field on each side that the link
 * runs through. DoCreate sets the four members, and the buffer methods store and load them ahead
 * of the common part.
 */
#include "gnx/relation.h"

#include "gnx/stream.h"

namespace gnx {

GNX_MEMBER_TABLE(CAnyRelation) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CAnyRelation, m_Origin), GNX_MEMBER(CAnyRelation, m_Destination),
      GNX_MEMBER(CAnyRelation, m_OriginField), GNX_MEMBER(CAnyRelation, m_DestinationField)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

void CAnyRelation::DoCreate(CAnyObject* origin, CAnyObject* destination, const char16_t* originField,
                            const char16_t* destinationField) {
  m_Origin = origin;
  m_Destination = destination;
  // A null name is stored as an empty string, so the buffer methods work on a real string in
  // either case.
  m_OriginField = CString(originField ? originField : u"");
  m_DestinationField = CString(destinationField ? destinationField : u"");
}

bool CAnyRelation::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  m_Origin.ObjectToBuffer(stream);
  m_Destination.ObjectToBuffer(stream);
  m_OriginField.ObjectToBuffer(stream);
  m_DestinationField.ObjectToBuffer(stream);
  return CommonToBuffer(stream);
}

bool CAnyRelation::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  // Must read in the order ObjectToBuffer writes. The first read that fails stops the rest.
  return m_Origin.ObjectFromBuffer(stream) && m_Destination.ObjectFromBuffer(stream) &&
         m_OriginField.ObjectFromBuffer(stream) && m_DestinationField.ObjectFromBuffer(stream) &&
         CommonFromBuffer(stream);
}

uint32_t CAnyRelation::GetPreferredSize() {
  return m_OriginField.GetPreferredSize() + m_DestinationField.GetPreferredSize() + kOwnFixedSize +
         CommonPreferredSize();
}

}  // namespace gnx
