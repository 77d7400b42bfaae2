/*
 * Builds messages told apart by name or numeric code, with a sender, four parameters and a result
 * that starts at 0.
 */
#include "gnx/message.h"

namespace gnx {

CMessage::CMessage()
    : m_Result(0), m_Param1(0), m_Param2(0), m_Param3(0), m_Param4(0), m_Code(0) {}

CMessage::CMessage(const char16_t* name, int32_t code, CAnyObject* sender, int64_t p1,
                   int64_t p2, int64_t p3, int64_t p4)
    : m_Sender(sender),
      m_Name(name ? name : u""),
      m_Result(0),
      m_Param1(p1),
      m_Param2(p2),
      m_Param3(p3),
      m_Param4(p4),
      m_Code(code) {}

CMessage::~CMessage() = default;

// Null matches no message, not even one without a name.
bool CMessage::IsName(const char16_t* name) const { return name && m_Name.IsEqual(name, true); }

}  // namespace gnx
