// CEnum: an enumeration value, whose current item must be one of the items that the
// enumeration's class declares. The item is a value of its own, held by reference;
// texts and checks go to it.
//
// The items come from the enumeration's class (DoGetItems). An enumeration without a
// class takes whatever value it is given. The class keeps the items alive.
//
// Thread safety: none; a value belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/domain.h"
#include "gnx/reference.h"

namespace gnx {

class CEnum : public CAnyDomain {
 public:
  CEnum() = default;
  ~CEnum() override = default;

  // The current item, loaded on first use; null when there is none.
  CAnyDomain* GetValue();

  // Empty before set; two empty enumerations are equal, an empty one sorts after a set
  // one; two set ones compare by their items. REQUIRES: other is a CEnum.
  int32_t Compare(CAnyDomain* other) override;
  // A new enumeration sharing this one's item (the item is not copied).
  CAnyDomain* GetDomainValue() override;
  // Points the enumeration at value when an item of its class (walked from the last)
  // compares equal to it, or when it has no class; otherwise keeps the item it had.
  void SetValue(CAnyDomain* value) override;
  // Without class: the current item's check (false without one). With a class: true
  // when some item accepts the text.
  bool IsValidString(const CString& text, const char16_t* format) override;
  // The current item's text; false without an item.
  bool ToString(CString& text, const char16_t* format) override;
  // Changes the current item itself from the text; nothing without an item.
  void FromString(const CString& text, const char16_t* format) override;

 protected:
  // The items the enumeration's class declares, in declaration order. False when the
  // enumeration has no class. The kernel's class registry answers this from the class
  // descriptor; an enumeration kind of its own may override it.
  virtual bool DoGetItems(std::vector<CAnyDomain*>& items);

  CRef<CAnyDomain> m_Value;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CEnum);
};

}  // namespace gnx
