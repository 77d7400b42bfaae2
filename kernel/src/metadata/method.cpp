/*
 * Compares, copies and stores a method's signature, script and marks. Clone resolves the target
 * and leaves the copying to MergeInto, which matches arguments by name, while IsIdentical compares
 * them by position. The setters change one mark or the style under a modification guard and do
 * nothing for an equal value. The function pointer is compared and cloned but never stored, so a
 * method read from a stream starts without one.
 */
#include "gnx/method.h"

#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"

namespace gnx {

GNX_MEMBER_TABLE(CMethod) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CMethod, m_Type),        GNX_MEMBER(CMethod, m_Style),
      GNX_MEMBER(CMethod, m_Arguments),   GNX_MEMBER(CMethod, m_Script),
      GNX_MEMBER_OTHER_SIZE(CMethod, m_FunctionPtr), GNX_MEMBER(CMethod, m_Const),
      GNX_MEMBER(CMethod, m_Abstract)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

void CMethod::SetConst(bool value) {
  if (m_Const == value) return;
  // The guard has to be made before the member is written and lives to the end of the method, so
  // the change falls within its scope.
  CModificator guard(this);
  m_Const = value;
}

void CMethod::SetAbstract(bool value) {
  if (m_Abstract == value) return;
  CModificator guard(this);
  m_Abstract = value;
}

void CMethod::SetStyle(TStyle style) {
  if (m_Style == style) return;
  CModificator guard(this);
  m_Style = style;
}

// Cheap checks come first: common fields, kind, argument count and style are settled before the
// type, the script and the arguments are compared one by one.
bool CMethod::IsIdentical(CAnyMetadata* other, bool /*strict*/) {
  if (!IsIdenticalCommon(other)) return false;
  if (other == this) return true;
  auto* method = dynamic_cast<CMethod*>(other);
  if (!method) return false;
  CPtr<CMethod> hold(method);
  uint32_t count = m_Arguments.GetCount();
  // Equal counts are also what lets the loop below use one index for both lists.
  if (count != method->m_Arguments.GetCount() || m_Style != method->m_Style) return false;
  if (!m_Type.IsIdentical(&method->m_Type, true)) return false;
  // Read without attaching: a comparison must not leave new empty strings behind.
  const char16_t* myScript = m_Script.IsExist() ? m_Script.Get()->GetBuffer() : u"";
  const char16_t* theirScript = method->m_Script.IsExist() ? method->m_Script.Get()->GetBuffer() : u"";
  // A method without a script equals one whose script is attached but empty, since both are read
  // as an empty text.
  if (!CString::IsEqual(myScript, theirScript, true)) return false;
  if (m_FunctionPtr != method->m_FunctionPtr || m_Const != method->m_Const ||
      m_Abstract != method->m_Abstract)
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    CField* mine = m_Arguments.GetAt(i);
    CField* theirs = method->m_Arguments.GetAt(i);
    // The pointer test comes first, so a shared argument or a pair of nulls passes without a deep
    // compare.
    if (mine != theirs && (!mine || !mine->IsIdentical(theirs, true))) return false;
  }
  return true;
}

// Expects a target that is neither null nor this object. Arguments already in the target keep
// their positions: (a, b) merged into (b, c) updates b, keeps c and appends a, giving (b, c, a). A
// method without arguments empties the target's list instead.
void CMethod::MergeInto(CMethod* target) {
  CloneCommonInto(target);
  if (!m_Type.IsIdentical(&target->m_Type, true)) m_Type.Clone(&target->m_Type);
  target->m_Style = m_Style;
  if (uint32_t count = m_Arguments.GetCount()) {
    for (uint32_t i = 0; i < count; ++i) {
      CField* argument = m_Arguments.GetAt(i);
      // Null entries are skipped, so the target can end up with fewer arguments than this method
      // lists.
      if (!argument) continue;
      CField* match = nullptr;
      for (uint32_t j = 0; j < target->m_Arguments.GetCount() && !match; ++j) {
        CField* candidate = target->m_Arguments.GetAt(j);
        if (candidate && candidate->GetNameText().IsEqual(argument->GetNameText(), true)) match = candidate;
      }
      if (match)
        argument->Clone(match);
      else
        target->m_Arguments.Append(static_cast<CField*>(argument->Clone(nullptr)));
    }
  } else {
    target->m_Arguments.Clear();
  }
  // The text is assigned into the target's own string object, which Get supplies if it is missing.
  // Without a script here the target keeps its script.
  if (m_Script.IsExist()) *target->m_Script.Get() = *m_Script.Get();
  target->m_FunctionPtr = m_FunctionPtr;
  target->m_Const = m_Const;
  target->m_Abstract = m_Abstract;
}

CAnyObject* CMethod::Clone(CAnyObject* target) {
  if (target == this) return this;
  if (!target) {
    // Not held: a fresh target's only holder is the caller (see CAnyMetadata::Clone).
    CMethod* fresh = new CMethod;
    MergeInto(fresh);
    return fresh;
  }
  auto* method = dynamic_cast<CMethod*>(target);
  if (!method) return nullptr;
  CPtr<CMethod> hold(method);
  MergeInto(method);
  return method;
}

// Script and type come first and the common part last; ObjectFromBuffer depends on this order.
// Each mark takes one byte, 1 or 0.
bool CMethod::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  m_Script.ObjectToBuffer(stream);
  m_Type.ObjectToBuffer(stream);
  stream->WriteI32(m_Style);
  stream->WriteU8(m_Const ? 1 : 0);
  stream->WriteU8(m_Abstract ? 1 : 0);
  m_Arguments.ObjectToBuffer(stream);
  return CommonToBuffer(stream);
}

bool CMethod::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  if (!m_Script.ObjectFromBuffer(stream) || !m_Type.ObjectFromBuffer(stream)) return false;
  // Read into locals first, so the style and marks change only once the arguments have been read
  // as well.
  int32_t style = 0;
  uint8_t constMark = 0, abstractMark = 0;
  if (!stream->ReadI32(style) || !stream->ReadU8(constMark) || !stream->ReadU8(abstractMark)) return false;
  if (!m_Arguments.ObjectFromBuffer(stream)) return false;
  m_Style = style;
  // Any non-zero byte counts as set, though only 1 is written.
  m_Const = constMark != 0;
  m_Abstract = abstractMark != 0;
  // An address is valid only in the process that set it, so any earlier value is dropped on
  // loading.
  m_FunctionPtr = 0;
  return CommonFromBuffer(stream);
}

// The script's length is not measured, so a long script does not raise this figure.
uint32_t CMethod::GetPreferredSize() {
  return m_Type.GetPreferredSize() + m_Arguments.GetPreferredSize() + CommonPreferredSize() +
         kOwnFixedSize;
}

}  // namespace gnx
