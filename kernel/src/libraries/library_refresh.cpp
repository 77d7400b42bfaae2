// The refresh of a catalogue entry from its module's image.
#include <vector>

#include "gnx/client.h"
#include "gnx/library.h"
#include "gnx/library_events.h"
#include "gnx/modificator.h"
#include "gnx/resource.h"
#include "gnx/section.h"
#include "gnxsys/library.h"

namespace gnx {

namespace {

constexpr uint32_t kUndefinedBase = 0x10000000;  // the linker's default: no base was chosen
constexpr char16_t kLoadKey[] = u"debug.gnx.CLibrary.Load";

struct TPublicInfo {
  uint32_t base = 0, timestamp = 0, checksum = 0, code = 0, data = 0, stack = 0;
  bool debug = false;
};

// A failed read may have filled some of the values, so all of them go back to zero.
TPublicInfo ReadPublicInfo(gnxsys::CLibrary* module) {
  TPublicInfo info;
  if (!module->GetPublicInfo(info.base, info.timestamp, info.checksum, info.code, info.data, info.stack,
                             info.debug))
    info = TPublicInfo();
  return info;
}

void SetNumbers(CVersion* version, uint32_t hi, uint32_t lo) {
  version->GetVersionHi()->SetValue(hi);
  version->GetVersionLo()->SetValue(lo);
}

}  // namespace

// Returns true only when the entry was filled again; a null module or an unchanged image gives
// false and leaves the entry untouched.
bool CLibrary::Refresh(gnxsys::CLibrary* module) {
  if (!module) return false;
  const TPublicInfo info = ReadPublicInfo(module);
  // The base address, stack size and debug flag are not compared, so a change in those alone does
  // not cause a refresh.
  if (info.timestamp == m_Timestamp && info.checksum == m_Checksum && info.code == m_CodeSize &&
      info.data == m_DataSize)
    return false;

  uint32_t versions[6] = {};
  // Only our own modules carry a version field (0 without one): the checks below are
  // about them, never about a system library.
  const bool ours =
      module->GetVersionInfo(versions[0], versions[1], versions[2], versions[3], versions[4], versions[5]);
  std::vector<char16_t> text(kTextCapacity + 1, 0);
  CString directory, drive;
  if (module->GetFullName(text.data(), kTextCapacity + 1) != 0)
    CString::SplitURL(CString(text.data()), nullptr, nullptr, &drive, &directory, nullptr, nullptr);
  // Wiped so that the module's path cannot stay behind as the processor text if the next call
  // writes nothing.
  std::fill(text.begin(), text.end(), 0);
  module->GetProcessorInfo(text.data(), kTextCapacity);

  {
    CModificator guard(this);
    CString path(drive);
    path += directory;
    GetPath()->SetBuffer(path);
    GetVersion()->GetProcessor()->SetBuffer(text.data());
    m_BaseAddress = info.base;
    m_Timestamp = info.timestamp;
    m_Checksum = info.checksum;
    m_CodeSize = info.code;
    m_DataSize = info.data;
    m_StackSize = info.stack;
    m_IsDebugging = info.debug;
    SetNumbers(GetVersion(), versions[0], versions[1]);
    SetNumbers(GetLinkerVersion(), versions[2], versions[3]);
    SetNumbers(GetSystemVersion(), versions[4], versions[5]);
  }
  // Debug messages, for the developer's debug log (not the user's language).
  if (ours && versions[0] == 0)
    CClient::RaiseException(nullptr, kLoadKey, u"Warning:  В библиотеке '%S' номер версии не определен!",
                            GetNameText().GetBuffer());
  if (ours && info.base == kUndefinedBase)
    CClient::RaiseException(nullptr, kLoadKey,
                            u"Warning:  В библиотеке '%S' предпочтительный базовый адрес не определен!",
                            GetNameText().GetBuffer());

  // The event handlers only append, so the old contents must go first or each refresh would double
  // them. Names and addresses of exports are paired by position, which is why m_Functions and
  // m_FuncPtrs are emptied together.
  m_Functions.Clear();
  m_FuncPtrs.Clear();
  m_Libraries.Clear();
  m_Resources.Clear();
  m_Sections.Clear();
  {
    CLibraryEvents events(this);
    module->EnumExports(&events);
    module->EnumImports(&events);
    module->EnumResources(&events);
    module->EnumSections(&events);
  }
  // The handlers try these two before searching the lists, and add a library or resource type to
  // its list only when neither finds it. Left set, a match in the next refresh would skip that
  // step, and the entry would be missing from the newly emptied list.
  m_CurrentLibrary = nullptr;
  m_CurrentResource = nullptr;
  return true;
}

}  // namespace gnx
