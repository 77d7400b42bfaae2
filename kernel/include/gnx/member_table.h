// Member-offset tables: each compiled class lists the members it declares with their
// real offsets and sizes in this build, so the class registry can check them against
// the field list of the class's descriptor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gnx {

// One member of a compiled class: its name as the descriptor spells it, its byte
// offset from the object's start and its size in this build.
struct TMemberOffset {
  // A descriptor field the class does not hold (or holds under another field's name):
  // it gets no place and is never read or written.
  static constexpr uint32_t kPhantom = 1;
  // A member with no stored form whose size in this build differs from its descriptor
  // type's (an address kept in a "ulong", an iterator): its size is not checked.
  static constexpr uint32_t kOtherSize = 2;

  const char* m_Name;
  uint32_t m_Offset;
  uint32_t m_Size;
  uint32_t m_Flags = 0;
};

struct TMemberTable {
  const TMemberOffset* m_Entries = nullptr;
  uint32_t m_Count = 0;
};

// Declares the member table of Class inside its body; define it in the class's source
// with GNX_MEMBER entries:
//   GNX_MEMBER_TABLE(CFoo) { static const TMemberOffset k[] = {GNX_MEMBER(CFoo, m_A)};
//                            return {k, 1}; }
#define GNX_MEMBERS(Class)                \
 public:                                  \
  using TMemberTableOwner = Class;        \
  static ::gnx::TMemberTable MemberTable()

// offsetof of a member of a class with a virtual table is conditionally supported; this
// compiler supports it for classes without virtual bases, which every kernel class is.
// The warning is silenced from the table's definition to the end of its source file.
#define GNX_MEMBER_TABLE(Class)                                  \
  _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")      \
  ::gnx::TMemberTable Class::MemberTable()

#define GNX_MEMBER(Class, member)                                              \
  ::gnx::TMemberOffset {                                                       \
    #member, static_cast<uint32_t>(offsetof(Class, member)),                  \
        static_cast<uint32_t>(sizeof(static_cast<Class*>(nullptr)->member))    \
  }

// A descriptor field with no member of its own (see TMemberOffset::kPhantom).
#define GNX_PHANTOM(name) \
  ::gnx::TMemberOffset { #name, 0, 0, ::gnx::TMemberOffset::kPhantom }

// A member whose size here differs from its descriptor type's (TMemberOffset::kOtherSize).
#define GNX_MEMBER_OTHER_SIZE(Class, member)                                   \
  ::gnx::TMemberOffset {                                                       \
    #member, static_cast<uint32_t>(offsetof(Class, member)),                  \
        static_cast<uint32_t>(sizeof(static_cast<Class*>(nullptr)->member)),   \
        ::gnx::TMemberOffset::kOtherSize                                       \
  }

}  // namespace gnx
