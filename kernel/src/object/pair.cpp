#include "gnx/pair.h"

#include "gnx/stream.h"

namespace gnx {

// Members go in reverse order of declaration: the second reference first.
CPair::~CPair() = default;

bool CPair::ObjectToBuffer(CStream* stream) {
  m_First.ObjectToBuffer(stream);
  m_Second.ObjectToBuffer(stream);
  return true;
}

bool CPair::ObjectFromBuffer(CStream* stream) {
  bool first = m_First.ObjectFromBuffer(stream);
  bool second = m_Second.ObjectFromBuffer(stream);
  return first && second;
}

GNX_MEMBER_TABLE(CPair) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CPair, m_First), GNX_MEMBER(CPair, m_Second)};
  return {kMembers, 2};
}

}  // namespace gnx
