#include "shell/quorlan_command.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "gnxsys/module_resources.h"
#include "platform/gdi/object.h"
#include "shell/quorlan_utility.h"
#include "shell/resource_instance.h"

namespace qrl {

namespace {

struct TCommandRow {
  int32_t m_CommandId;
  uint32_t m_StringId;
  int32_t m_BitmapId;
};

// The program's commands, by command id: the string of the name and the bitmap of the
// icon.
constexpr TCommandRow kCommands[] = {
    {144, 2, 244},
    {145, 15, 246},
    {146, 88, 179},
    {147, 36, 518},
    {148, 182, 245},
    {149, 198, 248},
    {150, 209, 521},
    {151, 194, 240},
    {288, 17, 116},
    {290, 55, 359},
    {304, 5, 109},
    {305, 53, 516},
    {306, 11, 511},
    {320, 29, 134},
    {321, 30, 135},
    {322, 31, 140},
    {323, 32, 141},
    {324, 33, 139},
    {325, 35, 137},
    {328, 192, 238},
    {329, 193, 239},
    {352, 18, 508},
    {353, 19, 509},
    {368, 26, 119},
    {369, 12, 112},
    {370, 41, 512},
    {371, 13, 113},
    {372, 14, 114},
    {384, 78, 156},
    {385, 79, 157},
    {386, 80, 158},
    {387, 81, 159},
    {388, 82, 160},
    {389, 83, 161},
    {390, 84, 162},
    {391, 85, 163},
    {392, 75, 152},
    {400, 197, 383},
    {401, 155, 213},
    {402, 156, 211},
    {404, 157, 210},
    {405, 158, 208},
    {410, 180, 231},
    {411, 259, 530},
    {412, 207, 205},
    {413, 162, 206},
    {414, 176, 228},
    {415, 177, 229},
    {416, 178, 230},
    {417, 205, 250},
    {418, 206, 251},
    {422, 231, 345},
    {423, 242, 528},
    {424, 243, 529},
    {425, 264, 386},
    {426, 265, 531},
    {544, 34, 136},
    {545, 183, 519},
    {546, 3, 142},
    {560, 68, 151},
    {1024, 89, 177},
    {1025, 90, 174},
    {1026, 91, 171},
    {1027, 215, 523},
    {1028, 210, 168},
    {1029, 95, 175},
    {1038, 7, 522},
    {1042, 148, 198},
    {1044, 147, 202},
    {1054, 93, 199},
    {1055, 145, 172},
    {1056, 200, 520},
    {1057, 96, 176},
    {1058, 141, 192},
    {1059, 142, 193},
    {1060, 143, 194},
    {1061, 144, 384},
    {1065, 222, 524},
    {1066, 223, 525},
    {1067, 229, 527},
    {1068, 230, 526}};

static_assert(std::is_sorted(std::begin(kCommands), std::end(kCommands),
                             [](const TCommandRow& a, const TCommandRow& b) { return a.m_CommandId < b.m_CommandId; }));

CQuorlanUtility* OwnerTool(gnx::CAnyUtility* owner) { return dynamic_cast<CQuorlanUtility*>(owner); }

}  // namespace

bool CQuorlanCommand::FindCommand(int32_t commandId, uint32_t& stringId, int32_t& bitmapId) {
  const TCommandRow* row = std::lower_bound(
      std::begin(kCommands), std::end(kCommands), commandId,
      [](const TCommandRow& r, int32_t id) { return r.m_CommandId < id; });
  if (row == std::end(kCommands) || row->m_CommandId != commandId) return false;
  stringId = row->m_StringId;
  bitmapId = row->m_BitmapId;
  return true;
}

CQuorlanCommand::CQuorlanCommand(gnx::CAnyUtility* owner, gnx::CAnyObject* object, int32_t commandId,
                                 gnx::CAnyUtility* target)
    : gnx::CAnyCommand(owner, object, target), m_CommandId(commandId) {}

CQuorlanCommand::~CQuorlanCommand() = default;

bool CQuorlanCommand::GetName(gnx::CString& name) {
  if (!m_Name.IsEmpty()) {
    name = m_Name;
    return true;
  }
  name.SetBuffer(u"");
  uint32_t stringId = 0;
  int32_t bitmapId = 0;
  if (!FindCommand(m_CommandId, stringId, bitmapId)) {
    m_Name.SetBuffer(u"");
    return false;
  }
  m_Name = LoadProgramString(stringId);
  name = m_Name;
  return true;
}

namespace {

// One icon per command id, loaded once, owned by the program; callers never free it.
std::map<int32_t, uint32_t>& IconCache() {
  static std::map<int32_t, uint32_t> cache;
  return cache;
}

}  // namespace

int32_t CQuorlanCommand::GetDefaultIcon() {
  if (m_Bitmap == 0) {
    uint32_t stringId = 0;
    int32_t bitmapId = 0;
    if (FindCommand(m_CommandId, stringId, bitmapId)) {
      uint32_t& icon = IconCache()[m_CommandId];
      if (icon == 0) icon = gnxsys::_LoadBitmap(GetResourceInstance(), bitmapId);
      m_Bitmap = icon;
    }
  }
  return static_cast<int32_t>(m_Bitmap);
}

void CQuorlanCommand::FreeIcons() {
  for (const auto& entry : IconCache())
    if (entry.second != 0) ::DeleteObject(static_cast<HGDIOBJ>(entry.second));
  IconCache().clear();
}

bool CQuorlanCommand::IsEnabled() {
  if (CQuorlanUtility* owner = OwnerTool(GetOwner())) owner->OnUpdateCommand(this);
  return m_Enabled;
}

bool CQuorlanCommand::IsChecked() {
  if (CQuorlanUtility* owner = OwnerTool(GetOwner())) owner->OnUpdateCommand(this);
  return m_Checked;
}

bool CQuorlanCommand::DoExecute(gnx::CAnyObject* object) {
  if (gnx::CAnyCommand::DoExecute(object)) return true;
  CQuorlanUtility* owner = OwnerTool(GetOwner());
  return owner && owner->OnCommand(this, nullptr);
}

}  // namespace qrl
