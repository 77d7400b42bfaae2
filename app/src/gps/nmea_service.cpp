// The NMEA reader service: its thread over a port or a replayed file, and what it posts.
#include "gps/nmea_service.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "gnx/client.h"
#include "gnx/stream.h"
#include "gnxforms/window.h"
#include "gnxsys/exception.h"
#include "gnxsys/folders.h"
#include "gnxsys/timestamp.h"
#include "gps/state_values.h"
#include "platform/message_box.h"
#include "platform/serial_port.h"

namespace qrl {

namespace {

constexpr uint32_t kReadBytes = 1 | 16;            // read, untranslated
constexpr uint32_t kWriteBytes = 2 | 16;           // write (emptied), untranslated
constexpr int64_t kDayMs = gnx::CTimestamp::kMillisecondsPerDay;

int64_t TimeOfDay(const gnx::CTimestamp& t) { return t.GetRawTime() < 0 ? 0 : t.GetRawTime(); }

// later - earlier in milliseconds; with either lacking a date only the times of day
// count, and an earlier one that lies later in the day gives 0.
int64_t Gap(const gnx::CTimestamp& earlier, const gnx::CTimestamp& later) {
  if (earlier.IsDateExist() && later.IsDateExist())
    return later.GetTotalMilliseconds() - earlier.GetTotalMilliseconds();
  const int64_t a = TimeOfDay(earlier), b = TimeOfDay(later);
  return a > b ? 0 : b - a;
}

gnx::CTimeinterval Milliseconds(int64_t ms) {
  gnx::CTimeinterval interval;
  if (ms < 0) ms = 0;
  interval.SetValue(static_cast<uint32_t>(ms / kDayMs), 0, 0, 0, static_cast<uint32_t>(ms % kDayMs));
  return interval;
}

// Case-sensitive equality of two texts.
bool Same(const gnx::CString& a, const gnx::CString& b) {
  return std::u16string_view(a.GetBuffer()) == std::u16string_view(b.GetBuffer());
}

gnx::CTimestamp Now() {
  gnx::CTimestamp now;
  now.SetCurrent();
  return now;
}

}  // namespace

// --- replay clock ---

void TNmeaReplayClock::Reset() {
  m_PrevTime.Clear();
  m_CurrTime.Clear();
  m_DueTime.Clear();
  m_Delay = Milliseconds(0);
  m_OffsetMs = 0;
}

void TNmeaReplayClock::SetFactor(double factor) {
  Reset();
  m_Factor = factor;
}

int64_t TNmeaReplayClock::Advance(const gnx::CTimestamp& recordTime) {
  // A record without a time (the satellites in view) goes at once and leaves the clock
  // to the fixes: taken as a record time, it zeroed the next fix's gap, and a recording
  // with satellites every second replayed at full speed.
  if (!recordTime.IsDefinite()) return 0;
  // The schedule runs from the first record. Each record was once due one gap after
  // the previous one had been posted, so every step's reading and posting came on top
  // of the recording's time, and a 1 Hz replay ran some per cent slow.
  if (!m_DueTime.IsDefinite()) {
    m_DueTime = Now();
    m_OffsetMs = 0;
  } else if (m_CurrTime.IsDefinite()) {
    // A step back in time (or past midnight without dates) adds nothing.
    const int64_t gap = Gap(m_CurrTime, recordTime);
    if (gap > 0) m_OffsetMs += gap;
  }
  m_PrevTime = m_CurrTime;
  m_CurrTime = recordTime;
  m_Delay = Milliseconds(static_cast<int64_t>(static_cast<double>(m_OffsetMs) * m_Factor));
  return GetRemaining();
}

int64_t TNmeaReplayClock::GetRemaining() const {
  if (!m_DueTime.IsDefinite()) return 0;
  const int64_t elapsed = Now().GetTotalMilliseconds() - m_DueTime.GetTotalMilliseconds();
  return m_Delay.GetTotalMilliseconds() - elapsed;
}

// --- service ---

// The source lock taken on the controlling thread: a receiver pass, which holds it
// while bytes keep coming, sees the wait and leaves.
class CNmeaService::TSourceHold {
 public:
  explicit TSourceHold(CNmeaService& service) : m_Service(service) {
    m_Service.m_SourceWanted.fetch_add(1);
    m_Service.m_SourceLock.lock();
    m_Service.m_SourceWanted.fetch_sub(1);
  }
  ~TSourceHold() { m_Service.m_SourceLock.unlock(); }
  TSourceHold(const TSourceHold&) = delete;
  TSourceHold& operator=(const TSourceHold&) = delete;

 private:
  CNmeaService& m_Service;
};

CNmeaService::CNmeaService() : m_Port(u"COM1"), m_BaudRate(u"4800"), m_PortHandle(INVALID_HANDLE_VALUE) {
  m_Parser.SetCoordinatesOnly(true);
  gnx::CString folder;
  gnx::CClient::GetSysDir(folder);
  folder += u"gpstraces";
  gnxsys::_CreateDirectory(folder.GetBuffer());
}

CNmeaService::~CNmeaService() {
  Disconnect();
  if (!WaitForService(kStopWaitMs)) Terminate();
  std::lock_guard<std::recursive_mutex> hold(m_SourceLock);
  Close();
  m_TraceFile.Close();
}

bool CNmeaService::SaveState(gnx::CStream* stream) {
  stream->WriteI32(m_Mode);
  m_Port.ObjectToBuffer(stream);
  m_BaudRate.ObjectToBuffer(stream);
  m_EmulationPath.ObjectToBuffer(stream);
  m_TracePath.ObjectToBuffer(stream);
  stream->WriteU8(m_Tracing ? 1 : 0);
  uint64_t bits;
  static_assert(sizeof(bits) == sizeof(m_Clock.m_Factor));
  std::memcpy(&bits, &m_Clock.m_Factor, sizeof(bits));
  stream->WriteU64(bits);
  return true;
}

bool CNmeaService::IsOfferedPort(const gnx::CString& port) {
  for (uint32_t n = 1; n <= kPortCount; ++n) {
    gnx::CString name(u"COM");
    name += gnx::CString(std::to_string(n).c_str());
    if (Same(port, name)) return true;
  }
  return false;
}

bool CNmeaService::IsOfferedBaudRate(const gnx::CString& rate) {
  for (const char16_t* offered : kBaudRates)
    if (Same(rate, gnx::CString(offered))) return true;
  return false;
}

bool CNmeaService::IsOfferedFactor(double factor) { return factor >= 0.0 && factor <= kMaxFactor; }

bool CNmeaService::LoadState(gnx::CStream* stream) {
  // Read into locals first: a cut stream changes nothing. A whole stream may still
  // hold values that the settings page could not have set (an edited or damaged
  // file): each of those is refused and the value held kept, the default on a fresh
  // start, so that a bad factor, say, cannot replay a recording at once or overflow.
  int32_t mode = 0;
  gnx::CString port, rate, emulation, trace;
  uint8_t tracing = 0;
  uint64_t bits = 0;
  if (!stream->ReadI32(mode) || !port.ObjectFromBuffer(stream) || !rate.ObjectFromBuffer(stream) ||
      !emulation.ObjectFromBuffer(stream) || !trace.ObjectFromBuffer(stream) || !stream->ReadU8(tracing) ||
      !stream->ReadU64(bits))
    return false;
  double factor;
  std::memcpy(&factor, &bits, sizeof(factor));
  const bool traceTaken = IsStoredPath(trace);
  TSourceHold hold(*this);
  if (mode == 0 || mode == 1) m_Mode = mode;
  if (IsOfferedPort(port)) m_Port = port;
  if (IsOfferedBaudRate(rate)) m_BaudRate = rate;
  if (IsStoredPath(emulation)) m_EmulationPath = emulation;
  if (traceTaken) m_TracePath = trace;
  // The page turns tracing on only with a trace file chosen.
  if (tracing == 0 || (tracing == 1 && traceTaken && !trace.IsEmpty())) m_Tracing = tracing != 0;
  m_Clock.SetFactor(IsOfferedFactor(factor) ? factor : m_Clock.m_Factor);
  return true;
}

void CNmeaService::SetEmulation(int32_t mode) {
  if (mode == m_Mode) return;
  // The sinks are asked last attached first; the first refusal keeps the mode.
  if (gnx::CEventSite* site = GetEvents()) {
    for (size_t i = site->GetCount(); i-- > 0;) {
      if (i >= site->GetCount()) continue;
      if (!static_cast<CNmeaServiceEvent*>(site->GetSink(i))->CanChangeSource(mode)) return;
    }
  }
  TSourceHold hold(*this);
  const bool wasOpen = IsOpen();
  Close();
  m_Mode = mode;
  if (wasOpen) Open();
}

void CNmeaService::SetPort(const gnx::CString& port) {
  if (Same(port, m_Port)) return;
  TSourceHold hold(*this);
  m_Port = port;
  if (IsOpen()) {
    Close();
    Open();
  }
}

void CNmeaService::SetBaudRate(const gnx::CString& rate) {
  if (Same(rate, m_BaudRate)) return;
  TSourceHold hold(*this);
  m_BaudRate = rate;
  if (IsOpen()) {
    Close();
    Open();
  }
}

void CNmeaService::SetEmulationFile(const gnx::CString& path) {
  if (Same(path, m_EmulationPath)) return;
  TSourceHold hold(*this);
  m_EmulationPath = path;
  if (IsOpen()) {
    Close();
    Open();
  }
}

void CNmeaService::SetTraceFile(const gnx::CString& path) {
  if (Same(path, m_TracePath)) return;
  TSourceHold hold(*this);
  m_TracePath = path;
  m_TraceFile.Close();
  m_TraceWaiting = false;
  if (m_Tracing) OpenTraceFile();
}

void CNmeaService::SetTracing(bool on) {
  if (on == m_Tracing) return;
  TSourceHold hold(*this);
  m_Tracing = on;
  // The file stays open and goes on filling; what it holds so far is complete on disk.
  if (!on) FlushTrace();
  if (on && IsOpen() && !m_TraceFile.IsOpen()) OpenTraceFile();
}

void CNmeaService::CloseTrace() {
  std::lock_guard<std::recursive_mutex> hold(m_SourceLock);
  m_TraceWaiting = false;
  m_TraceFile.Close();
}

void CNmeaService::SetEmulationSpeed(int32_t percent) {
  TSourceHold hold(*this);
  m_Clock.SetFactor(static_cast<double>(percent) / 100.0);
}

int32_t CNmeaService::GetEmulationSpeed() const { return static_cast<int32_t>(m_Clock.m_Factor * 100.0); }

void CNmeaService::SetHandlers(gnx::CWindow* window, CCoordGpsData* position, CSatteliteGpsData* satellites,
                               bool* busy) {
  TSourceHold hold(*this);
  m_Window = window;
  m_WindowPosition = position;
  m_WindowSatellites = satellites;
  m_Posted = nullptr;
  m_Busy = busy;
}

bool CNmeaService::Start() {
  // A reader that stopped itself may still be leaving; Connect would start nothing.
  if (IsThreadRunning() && !IsRunFlagSet() && !WaitForService(kStopWaitMs)) Terminate();
  {
    TSourceHold hold(*this);
    if (!IsOpen() && !Open()) return false;
    m_EmptyReads = 0;
    m_Lost = false;
    m_CameBack = false;
  }
  Connect();
  m_StartTime = gnxsys::CTimestamp::GetTimestamp();
  return true;
}

bool CNmeaService::Stop(bool notify) {
  // Asked before the wait: the reader leaves its pass after the byte it is reading,
  // however long the bytes would keep it there.
  m_SourceWanted.fetch_add(1);
  Disconnect();
  if (!WaitForService(kStopWaitMs)) Terminate();  // logged; the thread is left detached
  std::lock_guard<std::recursive_mutex> hold(m_SourceLock);
  m_SourceWanted.fetch_sub(1);
  StopSource(notify);
  return true;
}

void CNmeaService::StopByReader(bool notify) {
  // The reader cannot wait for itself: it clears the run flag and leaves after this pass.
  Disconnect();
  StopSource(notify);
}

void CNmeaService::StopSource(bool notify) {
  m_Pending = nullptr;
  m_Posted = nullptr;
  m_Lost = false;
  m_CameBack = false;
  Close();
  // The trace stays open for the next start, but a stopped reader's trace is complete.
  FlushTrace();
  if (notify) Post(kMsgSourceClosed, nullptr);
  m_Clock.Reset();
  m_StartTime = 0;
  m_Parser.Reset();
}

double CNmeaService::GetRunningSeconds() const {
  if (m_StartTime == 0) return -1.0;
  return gnxsys::CTimestamp::GetInterval(m_StartTime);
}

bool CNmeaService::IsOpen() const {
  return m_PortHandle.load() != INVALID_HANDLE_VALUE || (m_Mode == 1 && m_EmulationOpen.load());
}

bool CNmeaService::Open() {
  if (IsOpen()) return true;
  m_EmptyReads = 0;
  if (m_Mode == 0) {
    if (m_Tracing && !OpenTraceFile()) return false;
    return OpenPort(true);
  }
  if (m_Mode == 1) {
    if (!m_EmulationFile.Open(m_EmulationPath.GetBuffer(), kReadBytes)) {
      RaiseOpenFailure(u"Can't open file:", m_EmulationPath);
      return false;
    }
    m_EmulationOpen = true;
    return true;
  }
  return false;
}

bool CNmeaService::OpenTraceFile() {
  if (m_TracePath.IsEmpty()) return false;
  if (m_TraceFile.IsOpen()) return true;
  if (!m_TraceFile.Open(m_TracePath.GetBuffer(), kWriteBytes)) {
    RaiseOpenFailure(u"Can't open log file:", m_TracePath);
    return false;
  }
  return true;
}

void CNmeaService::RaiseOpenFailure(const char16_t* what, const gnx::CString& path) {
  gnx::CString text(gnxsys::CException::GetLastError());
  text += what;
  text += path;
  gnx::CClient::RaiseException(this, u"message.gnx.CNmeaService.OpenFile", u"%S", text.GetBuffer());
}

bool CNmeaService::OpenPort(bool report) {
  const HANDLE old = m_PortHandle.exchange(INVALID_HANDLE_VALUE);
  if (old != INVALID_HANDLE_VALUE) CloseHandle(old);
  gnx::CString path(m_Port);
  path += u":";
  const HANDLE port = CreateFileW(path.GetBuffer(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, 0);
  if (port == INVALID_HANDLE_VALUE) {
    if (report) {
      gnx::CString text(gnxsys::CException::GetLastError());
      gnx::CWindow::MsgBox(text.GetBuffer(), path.GetBuffer(), 0, MB_OK);
    }
    return false;
  }
  DCB dcb{};
  bool applied = GetCommState(port, &dcb);
  if (applied) {
    dcb.DCBlength = sizeof(DCB);
    gnx::CString rate(m_BaudRate);
    dcb.BaudRate = 0;
    for (const char16_t* c = rate.GetBuffer(); *c >= u'0' && *c <= u'9'; ++c) {
      dcb.BaudRate = dcb.BaudRate * 10 + static_cast<DWORD>(*c - u'0');
      if (dcb.BaudRate > 100000000u) break;  // nonsense; the driver refuses it
    }
    dcb.fBinary = 1;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = 0;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    applied = SetCommState(port, &dcb);
  }
  if (!applied) {
    CloseHandle(port);
    return false;
  }
  m_PortHandle = port;
  return true;
}

void CNmeaService::Close() {
  const HANDLE port = m_PortHandle.exchange(INVALID_HANDLE_VALUE);
  if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
  m_EmulationOpen = false;
  m_EmulationFile.Close();
}

void CNmeaService::Post(uint32_t message, CGpsData* record) {
  if (m_Window)
    m_Window->PostMessageW(message, reinterpret_cast<WPARAM>(record), 0);
}

void CNmeaService::OfferPending() {
  CGpsData* record = m_Pending;
  if (!record) return;
  const bool isPosition = dynamic_cast<CCoordGpsData*>(record) != nullptr;
  CGpsData* held = isPosition ? static_cast<CGpsData*>(m_WindowPosition) : m_WindowSatellites;
  // The window holds this one already: it waits until a newer sentence replaces it.
  if (held && held->IsEqual(record)) return;
  if (m_Mode == 1 && m_Clock.Advance(record->m_Time) >= 1) return;
  m_Pending = nullptr;
  Post(isPosition ? kMsgPosition : kMsgSatellites, record);
  if (m_Mode == 1 && m_Window && held) m_Posted = record;
}

bool CNmeaService::WindowCopiedPosted() {
  if (!m_Posted) return true;
  const bool isPosition = dynamic_cast<CCoordGpsData*>(m_Posted) != nullptr;
  CGpsData* held = isPosition ? static_cast<CGpsData*>(m_WindowPosition) : m_WindowSatellites;
  if (held && !held->IsEqual(m_Posted)) return false;
  m_Posted = nullptr;
  return true;
}

void CNmeaService::Main() {
  std::lock_guard<std::recursive_mutex> hold(m_SourceLock);
  if (m_Lost && !FindReceiver()) return;
  if (!IsOpen()) {
    StopByReader(false);
    Post(kMsgSourceClosed, nullptr);
    return;
  }
  // Without the clock's pause (factor 0) the next sentence would otherwise overwrite a
  // fix the window has not copied yet, and that fix would be lost.
  if (m_Mode == 1 && !WindowCopiedPosted()) return;
  if (m_Mode == 1 && m_Pending) {
    if (m_Clock.GetRemaining() > 0) return;
    // A replayed record posted now ends the pass: reading on at once would refill the
    // record before the window copies it, and the window would take the next fix early
    // and then see that fix as one it holds already.
    OfferPending();
    if (!m_Pending) return;
  } else {
    OfferPending();
  }

  if (m_Mode == 0) {
    // A receiver sends in bursts: a pass goes on while bytes wait, so that a fast
    // receiver (10 Hz with satellite sentences) does not fall behind one sentence a
    // pass; the first empty read after a sentence ends the pass.
    for (uint32_t sentences = 0; sentences < kSentencesPerPass && !IsSourceWanted(); ++sentences) {
      if (!ReadPortSentence(sentences > 0)) {
        if (sentences == 0) ReportSilence();
        return;
      }
      TakeSentence();
    }
    return;
  }
  while (IsOpen()) {
    char byte = 0;
    if (!m_EmulationFile.ReadChar(byte)) {
      StopByReader(false);
      Post(kMsgNoData, nullptr);
      return;
    }
    if (m_Parser.PutChar(static_cast<uint8_t>(byte))) {
      TakeSentence();
      return;
    }
  }
}

bool CNmeaService::ReadPortSentence(bool endWhenEmpty) {
  // A sentence left half read goes on in the next pass: the parser keeps its bytes.
  while (IsOpen() && !IsSourceWanted()) {
    uint8_t byte = 0;
    DWORD got = 0;
    if (!ReadFile(m_PortHandle.load(), &byte, 1, &got, nullptr)) {
      LoseReceiver();
      return false;
    }
    if (got == 0) {
      FlushTraceWhenDue();
      ++m_EmptyReads;
      if (!endWhenEmpty && m_EmptyReads <= kImmediateRetries) continue;
      return false;
    }
    m_EmptyReads = 0;
    TraceByte(byte);
    if (m_Parser.PutChar(byte)) return true;
  }
  return false;
}

void CNmeaService::TraceByte(uint8_t byte) {
  if (!m_TraceFile.IsOpen()) return;
  m_TraceFile.WriteChar(static_cast<char>(byte));
  if (!m_TraceWaiting) {
    m_TraceWaiting = true;
    m_TraceWaitingSince = gnxsys::CTimestamp::GetTimestamp();
  }
  FlushTraceWhenDue();
}

void CNmeaService::FlushTraceWhenDue() {
  if (m_TraceWaiting && gnxsys::CTimestamp::GetInterval(m_TraceWaitingSince) >= kTraceFlushSeconds) FlushTrace();
}

void CNmeaService::FlushTrace() {
  m_TraceWaiting = false;
  if (m_TraceFile.IsOpen()) m_TraceFile.Flush();
}

void CNmeaService::TakeSentence() {
  if (m_AwaitingData.load() == 1) {
    Post(kMsgFirstSentence, nullptr);
    m_AwaitingData.exchange(0);
  }
  m_Pending = m_Parser.Parse();
  if (m_Pending) OfferPending();
}

void CNmeaService::LoseReceiver() {
  Close();
  m_Lost = true;
  m_LastReopen = gnxsys::CTimestamp::GetTimestamp();
  FlushTrace();
  Post(kMsgReceiverLost, nullptr);
}

bool CNmeaService::FindReceiver() {
  // Switched to a replay meanwhile: no receiver to wait for; the source is closed.
  if (m_Mode != 0) {
    m_Lost = false;
    return true;
  }
  if (gnxsys::CTimestamp::GetInterval(m_LastReopen) < kReopenSeconds) return false;
  m_LastReopen = gnxsys::CTimestamp::GetTimestamp();
  if (!OpenPort(false)) return false;
  m_Lost = false;
  m_CameBack = true;
  m_EmptyReads = 0;
  Post(kMsgReceiverBack, nullptr);
  return true;
}

void CNmeaService::ReportSilence() {
  if (m_EmptyReads <= kSilentReads) return;
  m_EmptyReads = 0;
  m_Pending = nullptr;
  Post(kMsgNoData, nullptr);
}

}  // namespace qrl
