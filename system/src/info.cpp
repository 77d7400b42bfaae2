/*
 * Collects facts about the machine once and passes the library's requests to registered observers.
 * The first CInfo to be constructed becomes the shared instance and reads the facts; the static
 * methods go through that pointer and fall back to neutral answers without it. Observers are asked
 * in the order of their registration, and the Ask methods differ in how they combine the replies.
 */
#include "gnxsys/info.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "gnxsys/exception.h"
#include "gnxsys/memory.h"
#include "platform/utf16.h"

namespace gnxsys {
namespace {

std::atomic<CInfo*> g_instance{nullptr};

// The handheld's numbering of the facts, so that the names read as its tables give them.
constexpr uint32_t kArchitectureIntel = 0;
constexpr uint32_t kArchitectureArm = 5;
constexpr uint32_t kArchitectureAmd64 = 9;  // not in the table: "Unknown"
constexpr uint32_t kArchitectureOther = 0xFFFF;
constexpr uint32_t kProcessorAmd64 = 8664;  // not in the table: "Unknown"
constexpr uint32_t kPlatformCE = 3;

const char16_t kUnknown[] = u"Unknown";

// Larger values stick at the 32-bit maximum instead of wrapping: 8 GB (8589934592) becomes
// 4294967295, not 0.
uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

uint32_t MakeSlot() {
  pthread_key_t key;
  int rc = pthread_key_create(&key, nullptr);
  if (rc != 0) {
    // pthread_key_create returns its error without setting errno, which GetLastError reads.
    errno = rc;
    CException::ShowMessage(u"system.gnx.CTLS.initialization_failed", CException::GetLastError());
    return 0;
  }
  // A key may be 0, so slots are stored one higher and 0 is left to mean "no slot"; FreeSlot takes
  // the one off again.
  return static_cast<uint32_t>(key) + 1;
}

void FreeSlot(uint32_t slot) {
  if (slot != 0) pthread_key_delete(static_cast<pthread_key_t>(slot - 1));
}

// The machine name of uname as the handheld's architecture and processor numbers.
void ClassifyMachine(const std::string& machine, uint32_t& architecture, uint32_t& type) {
  if (machine == "x86_64") {
    architecture = kArchitectureAmd64;
    type = kProcessorAmd64;
  } else if (machine.size() == 4 && machine[0] == 'i' && machine.compare(2, 2, "86") == 0) {
    architecture = kArchitectureIntel;
    // Only '3' and '4' have their own numbers; "i586" and "i686" both give 586.
    type = machine[1] == '3' ? 386 : machine[1] == '4' ? 486 : 586;
  } else if (machine.compare(0, 3, "arm") == 0 || machine == "aarch64") {
    architecture = kArchitectureArm;
    // Type 0 is not in the processor table, so the name reads "Unknown" while the architecture is
    // still known.
    type = 0;
  } else {
    architecture = kArchitectureOther;
    type = 0;
  }
}

// The handheld's revision word of an x86 processor: model in the high byte, stepping in
// the low byte, from /proc/cpuinfo; 0 when not found.
uint32_t ReadProcessorRevision() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  long model = -1, stepping = -1;
  // Stops once both values are found, so they come from the first processor listed.
  while (std::getline(in, line) && (model < 0 || stepping < 0)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, line.find_first_of(" \t"));
    const char* value = line.c_str() + colon + 1;
    // The key ends at the first blank, so "model name" also yields "model"; the comparison with
    // the full words keeps that line out.
    if (key == "model" && model < 0 && line.compare(0, 10, "model name") != 0) model = std::strtol(value, nullptr, 10);
    else if (key == "stepping" && stepping < 0) stepping = std::strtol(value, nullptr, 10);
  }
  if (model < 0 || stepping < 0) return 0;
  // Model 158 (0x9E) and stepping 10 (0x0A) give 0x9E0A.
  return static_cast<uint32_t>(((model & 0xFF) << 8) | (stepping & 0xFF));
}

void SetName(char16_t* field, const char16_t* name) { platform::Utf16Copy(field, CInfo::kNameCapacity, name); }

}  // namespace

CInfo::CInfo() {
  CInfo* expected = nullptr;
  // Only one object can replace the null pointer; a later one stays inactive, reads no facts and
  // has nothing to undo in its destructor.
  if (!g_instance.compare_exchange_strong(expected, this)) return;  // inert
  m_Active = true;
  m_ValueSlot = MakeSlot();
  m_StackSlot = MakeSlot();
  ReadFacts();
}

CInfo::~CInfo() {
  if (!m_Active) return;
  CInfo* self = this;
  // The pointer is withdrawn before the slots are freed, and only if it still names this object.
  g_instance.compare_exchange_strong(self, nullptr);
  FreeSlot(m_ValueSlot);
  FreeSlot(m_StackSlot);
}

void CInfo::ReadFacts() {
  struct sysinfo si;
  // totalram counts units of mem_unit bytes; widening before the product keeps it from overflowing
  // where the field is narrower.
  if (sysinfo(&si) == 0) m_PhysicalLimit = Clamp32(static_cast<uint64_t>(si.totalram) * si.mem_unit);
  struct rlimit as;
  if (getrlimit(RLIMIT_AS, &as) == 0)
    m_VirtualLimit = as.rlim_cur == RLIM_INFINITY ? 0xFFFFFFFFu : Clamp32(as.rlim_cur);

  // Reservations are aligned by CMemory itself, so only the page size can differ.
  if (sysconf(_SC_PAGESIZE) != static_cast<long>(CMemory::kPageSize))
    CException::ShowMessage(u"internal.gnx.CSysFunc.MemInfo", u"Размер страницы физической памяти отличен от 4кб");

  long processors = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 on failure; at least one processor is reported then.
  m_ProcessorCount = processors > 0 ? static_cast<uint32_t>(processors) : 1;
  m_ProcessorRevision = ReadProcessorRevision();
  m_ProcessorFrequency = 0;

  struct utsname un;
  // These defaults stand when uname fails, and both names then read "Unknown".
  uint32_t architecture = kArchitectureOther, type = 0;
  if (uname(&un) == 0) {
    ClassifyMachine(un.machine, architecture, type);
  } else {
    CException::ShowMessage(u"system.gnx.CInfo.bad_version", CException::GetLastError());
  }
  SetName(m_ProcessorType, ArchitectureName(architecture));
  SetName(m_ProcessorName, ProcessorName(type));
  // The substitute is the handheld's OS whatever uname says; descriptors filter on it.
  SetName(m_Platform, PlatformName(kPlatformCE));
}

CInfo* CInfo::Instance() { return g_instance.load(std::memory_order_acquire); }

// Refuses a null observer, a full table and one already registered. Only the pointer is kept, so
// an observer must be removed before it is destroyed.
bool CInfo::AppendEvents(CInfoEvents* observer) {
  CInfo* info = Instance();
  if (!info || !observer || info->m_EventCount >= kMaxEvents) return false;
  for (uint32_t i = 0; i < info->m_EventCount; ++i)
    if (info->m_Events[i] == observer) return false;
  info->m_Events[info->m_EventCount++] = observer;
  return true;
}

void CInfo::RemoveEvents(CInfoEvents* observer) {
  CInfo* info = Instance();
  if (!info) return;
  for (uint32_t i = 0; i < info->m_EventCount; ++i) {
    if (info->m_Events[i] != observer) continue;
    // Closing the gap keeps the order, which decides who is asked first: removing A from A, B, C
    // leaves B, C and a null slot.
    for (uint32_t j = i + 1; j < info->m_EventCount; ++j) info->m_Events[j - 1] = info->m_Events[j];
    info->m_Events[--info->m_EventCount] = nullptr;
    return;
  }
}

// These getters answer 0 or an empty string while there is no instance.
uint32_t CInfo::GetProcessorCount() { return Instance() ? Instance()->m_ProcessorCount : 0; }
uint32_t CInfo::GetProcessorRevision() { return Instance() ? Instance()->m_ProcessorRevision : 0; }
uint32_t CInfo::GetProcessorFrequency() { return Instance() ? Instance()->m_ProcessorFrequency : 0; }
const char16_t* CInfo::GetProcessorType() { return Instance() ? Instance()->m_ProcessorType : u""; }
const char16_t* CInfo::GetProcessorName() { return Instance() ? Instance()->m_ProcessorName : u""; }
const char16_t* CInfo::GetPlatform() { return Instance() ? Instance()->m_Platform : u""; }
int64_t CInfo::GetReadSize() { return Instance() ? Instance()->m_ReadSize.load() : 0; }
int64_t CInfo::GetWriteSize() { return Instance() ? Instance()->m_WriteSize.load() : 0; }

bool CInfo::AskThreadConnect() {
  CInfo* info = Instance();
  if (!info || info->m_EventCount == 0) return true;
  // Only the first observer decides about threads; the others are not asked.
  return info->m_Events[0]->OnThreadConnect();
}

bool CInfo::AskFileWrite(const void* buffer, int64_t size) {
  CInfo* info = Instance();
  if (!info) return true;
  for (uint32_t i = 0; i < info->m_EventCount; ++i)
    if (!info->m_Events[i]->OnFileWrite(const_cast<void*>(buffer), size)) return false;
  // Reached only when no observer refused. The size is added before the caller writes, so a write
  // that fails later has still been counted.
  info->m_WriteSize += size;
  return true;
}

// One refusal is enough: the first observer to say no ends the round, those after it are not
// asked, and those before it have already seen the request.
bool CInfo::AskMemory(Op op, uint32_t size) {
  CInfo* info = Instance();
  if (!info) return true;
  for (uint32_t i = 0; i < info->m_EventCount; ++i) {
    CInfoEvents* e = info->m_Events[i];
    bool allowed = true;
    switch (op) {
      case Op::kReserve: allowed = e->OnMemoryReserve(size); break;
      case Op::kCommit: allowed = e->OnMemoryCommit(size); break;
      case Op::kDecommit: allowed = e->OnMemoryDecommit(size); break;
      case Op::kFree: allowed = e->OnMemoryFree(size); break;
    }
    if (!allowed) return false;
  }
  return true;
}

// Works the other way round from AskMemory: the first observer to agree settles it. With an
// instance but no observers the answer is false; with no instance it is true.
bool CInfo::AskUnload(uint32_t size) {
  CInfo* info = Instance();
  if (!info) return true;
  for (uint32_t i = 0; i < info->m_EventCount; ++i)
    if (info->m_Events[i]->OnMemoryUnload(size)) return true;
  return false;
}

const char16_t* CInfo::ArchitectureName(uint32_t architecture) {
  static const char16_t* const kNames[] = {u"IA32", u"MIPS", u"Alpha", u"PPC", u"SHX", u"AMR", u"IA64", u"Alpha64"};
  // The number is the index, so the order of the table matters: 5 gives the sixth name, while 9
  // and 0xFFFF lie past the end and give "Unknown".
  return architecture < std::size(kNames) ? kNames[architecture] : kUnknown;
}

const char16_t* CInfo::ProcessorName(uint32_t type) {
  struct Entry {
    uint32_t type;
    const char16_t* name;
  };
  // The numbers are sparse, so they are searched for rather than used as an index.
  static const Entry kNames[] = {
      {103, u"SHx SH3"}, {104, u"SHx SH4"},   {386, u"386"},         {486, u"486"},
      {586, u"Pentium"}, {601, u"PPC 601"},   {603, u"PPC 603"},     {604, u"PPC 604"},
      {620, u"PPC 620"}, {821, u"Motorola 821"}, {1824, u"ARM 720"}, {2080, u"ARM 820"},
      {2336, u"ARM 920"}, {2577, u"StrongARM"}, {4000, u"R4000"},    {10003, u"SH3"},
      {10004, u"SH3E"},  {10005, u"SH4"},     {21064, u"21064"},     {70001, u"ARM 7TDMI"},
  };
  for (const Entry& e : kNames)
    if (e.type == type) return e.name;
  return kUnknown;
}

const char16_t* CInfo::PlatformName(uint32_t platformId) {
  static const char16_t* const kNames[] = {u"Win3.1", u"Win9x", u"WinNT", u"WinCE"};
  // Indexed like the architectures: kPlatformCE, 3, picks the last entry, "WinCE".
  return platformId < std::size(kNames) ? kNames[platformId] : kUnknown;
}

}  // namespace gnxsys
