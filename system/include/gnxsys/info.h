// CInfo: the one system-information object of the process, and CInfoEvents, the
// observers it asks before the system layer acts.
//
// The kernel builds the instance when it starts. It gathers the machine's facts once
// (memory totals, processors, page size), owns the two per-thread slots of the system
// layer (the value of CThread::GetValue and the stack record of CThread::IsStackPtr),
// keeps the memory counters of CMemory and the list of observers. An observer may
// refuse a thread start, a memory operation or a file write, and is asked to give
// memory back when a reservation or commit fails.
//
// Threads: the observer list is not locked. Append and remove observers while only one
// thread uses the system layer (kernel start and shutdown); the notifications
// themselves may come from any thread. The counters are updated atomically.
#pragma once

#include <atomic>
#include <cstdint>

namespace gnxsys {

// Every notification returns true to allow the operation (or, for OnMemoryUnload, to
// say that memory was given back). Sizes are in bytes.
class CInfoEvents {
 public:
  virtual bool OnThreadConnect() { return true; }
  virtual bool OnMemoryUnload(uint32_t) { return false; }
  virtual bool OnMemoryReserve(uint32_t) { return true; }
  virtual bool OnMemoryCommit(uint32_t) { return true; }
  virtual bool OnMemoryDecommit(uint32_t) { return true; }
  virtual bool OnMemoryFree(uint32_t) { return true; }
  // Part of the interface for observers of other layers; the system layer never calls
  // the read and network notifications.
  virtual bool OnFileRead(void*, int64_t) { return true; }
  virtual bool OnFileWrite(void*, int64_t) { return true; }
  virtual bool OnNetworkRead(void*, int64_t) { return true; }
  virtual bool OnNetworkWrite(void*, int64_t) { return true; }

  virtual ~CInfoEvents() = default;
};

class CInfo {
 public:
  static constexpr uint32_t kMaxEvents = 128;
  static constexpr int kNameCapacity = 128;  // units, terminator included

  // The first CInfo constructed becomes the process's instance; one constructed while
  // an instance exists stays empty and inert and leaves the instance untouched.
  CInfo();
  // Only the instance clears the process-wide pointer and frees the slots. Observers
  // are not told.
  ~CInfo();
  CInfo(const CInfo&) = delete;
  CInfo& operator=(const CInfo&) = delete;

  // The instance, or null.
  static CInfo* Instance();

  // Appends observer at the end of the list. False for null, for an observer already
  // listed, when the list holds kMaxEvents already, and when no instance exists.
  static bool AppendEvents(CInfoEvents* observer);
  // Removes observer, keeping the order of the others. Does nothing when it is not
  // listed or no instance exists.
  static void RemoveEvents(CInfoEvents* observer);

  // Facts of the machine; 0 or the empty text when no instance exists. The frequency is
  // always 0. The platform name is "WinCE": the platform substitute stands for it.
  static uint32_t GetProcessorCount();
  static uint32_t GetProcessorRevision();
  static uint32_t GetProcessorFrequency();
  static const char16_t* GetProcessorType();
  static const char16_t* GetProcessorName();
  static const char16_t* GetPlatform();

  // Bytes read from files (nothing adds to it) and written through the file class.
  static int64_t GetReadSize();
  static int64_t GetWriteSize();

  // ---- for the system layer's own classes ----

  // The start of a thread: only the first observer is asked. True without observers.
  static bool AskThreadConnect();
  // A file write of size bytes: every observer in turn, the first refusal wins. When
  // allowed, the write size grows by size.
  static bool AskFileWrite(const void* buffer, int64_t size);

  // Per-thread slots, as 1 + the pthread key; 0 when the slot could not be made.
  uint32_t ValueSlot() const { return m_ValueSlot; }
  uint32_t StackSlot() const { return m_StackSlot; }

  // Names of the platform's architecture, processor type and platform numbers; "Unknown"
  // for numbers outside the tables.
  static const char16_t* ArchitectureName(uint32_t architecture);
  static const char16_t* ProcessorName(uint32_t type);
  static const char16_t* PlatformName(uint32_t platformId);

 private:
  friend class CMemory;

  enum class Op { kReserve, kCommit, kDecommit, kFree };

  // Every observer in turn until the first refusal. With no instance: allowed.
  static bool AskMemory(Op op, uint32_t size);
  // Observers in turn until one gave memory back. With no instance: true.
  static bool AskUnload(uint32_t size);

  void ReadFacts();

  bool m_Active = false;  // this object is the instance
  uint32_t m_PhysicalLimit = 0;
  uint32_t m_VirtualLimit = 0;
  // Byte totals are kept in 64 bits (a reservation may be 4 GiB); the getters clamp.
  std::atomic<uint64_t> m_CommittedSize{0};
  std::atomic<uint64_t> m_ReservedSize{0};
  std::atomic<uint32_t> m_AllocCount{0};
  std::atomic<uint32_t> m_FreeCount{0};
  std::atomic<int64_t> m_ReadSize{0};
  std::atomic<int64_t> m_WriteSize{0};
  uint32_t m_ValueSlot = 0;
  uint32_t m_StackSlot = 0;
  uint32_t m_ProcessorCount = 0;
  uint32_t m_ProcessorRevision = 0;
  uint32_t m_ProcessorFrequency = 0;
  char16_t m_ProcessorType[kNameCapacity] = {};
  char16_t m_ProcessorName[kNameCapacity] = {};
  char16_t m_Platform[kNameCapacity] = {};
  CInfoEvents* m_Events[kMaxEvents] = {};
  uint32_t m_EventCount = 0;
};

}  // namespace gnxsys
