// CNmeaService: reads NMEA sentences on a thread of its own, from a receiver on a
// serial port ("COMn", opened as "COMn:" through the platform's port map) or from a
// recorded NMEA file replayed at a chosen pace, and posts what it parsed to a window
// on the user-interface thread:
//   1030 new position (wParam: the parser's position record), 1031 first sentence
//   after SetAwaitingData, 1032 source closed, 1034 new satellites (wParam: the
//   parser's satellite record), 1053 no data (silence or the end of the replay),
//   kMsgReceiverLost the receiver lost (its port's device went away),
//   kMsgReceiverBack the receiver back.
// The records stay the parser's; the receiver copies them under their class locks.
//
// A receiver whose device goes away (a USB receiver unplugged) is lost, not stopped:
// the service keeps running and opens its port again once a kReopenSeconds, without a
// message box, until the device is back (plugged in again under the same name) or
// the service is stopped.
//
// Threads: Main runs on the service's thread, everything else on the user-interface
// thread. A pass holds the source lock while it uses the port, the files and the
// parser; the setters change them only under that lock, and Stop waits for the reader
// to leave before it closes the source, so a pass never touches a closed handle. A
// pass leaves as soon as one of them waits, so neither waits on the receiver's bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "gnx/event.h"
#include "gnx/ptr.h"
#include "gnx/service.h"
#include "gnx/string.h"
#include "gnx/timeinterval.h"
#include "gnx/timestamp.h"
#include "gnxsys/text_file.h"
#include "gnxsys/timer.h"
#include "gps/gps_data.h"
#include "gps/nmea_parser.h"
#include "platform/types.h"
#include "shell/program_ids.h"

namespace gnx {
class CStream;
class CWindow;
}  // namespace gnx

namespace qrl {

// Paces a replay: each record is due at its time offset from the first record of the
// replay, times the factor, after the moment the first one was due; so the replay keeps
// the recording's pace whatever each step's own work takes. "Now" is the system
// clock (gnxsys::Clock, which a test may replace).
struct TNmeaReplayClock {
  gnx::CTimestamp m_PrevTime;  // the record time taken before the current one
  gnx::CTimestamp m_CurrTime;  // the latest record time taken
  gnx::CTimestamp m_DueTime;   // when the first record was due: the schedule's origin
  gnx::CTimeinterval m_Delay;  // the current record's scaled offset from the first
  double m_Factor = 1.0;
  // The recording's time from the first record to the current one, unscaled, so that
  // rounding the scaled steps does not add up.
  int64_t m_OffsetMs = 0;

  void Reset();
  void SetFactor(double factor);
  // Takes the next record's time; returns the milliseconds it still has to wait. The
  // same time taken again (the record offered once more) changes nothing.
  int64_t Advance(const gnx::CTimestamp& recordTime);
  int64_t GetRemaining() const;
};

// A sink attached to the service (AttachEvent) that may refuse a change of the source
// mode, for instance while it is connecting through the present source.
class CNmeaServiceEvent : public gnx::CAnyEvent {
 public:
  virtual bool CanChangeSource(int32_t mode) = 0;

 protected:
  ~CNmeaServiceEvent() = default;
};

class CNmeaService : public gnx::CAnyService, public gnxsys::CTimeObserver {
 public:
  static constexpr uint32_t kMsgPosition = qrl::kCmdPosition;
  static constexpr uint32_t kMsgFirstSentence = qrl::kCmdGpsConnected;
  static constexpr uint32_t kMsgSourceClosed = qrl::kCmdGpsDisconnected;
  static constexpr uint32_t kMsgSatellites = qrl::kCmdSatellites;
  static constexpr uint32_t kMsgNoData = qrl::kCmdNoData;
  static constexpr uint32_t kMsgReceiverLost = qrl::kCmdReceiverLost;
  static constexpr uint32_t kMsgReceiverBack = qrl::kCmdReceiverBack;
  // How often a lost receiver's port is tried again.
  static constexpr double kReopenSeconds = 1.0;
  // Empty reads tried at once in one pass, and the count that means silence.
  static constexpr uint32_t kImmediateRetries = 500;
  static constexpr uint32_t kSilentReads = 1000;
  // The most sentences one receiver pass takes while bytes keep coming (the source
  // lock is let go between passes).
  static constexpr uint32_t kSentencesPerPass = 32;
  // How long Stop waits for the reader to leave its pass.
  static constexpr int32_t kStopWaitMs = 2000;
  // The longest a traced byte waits in the trace file's buffer: a program killed while
  // tracing loses no more than the last second read.
  static constexpr double kTraceFlushSeconds = 0.5;

  // The ports and rates the settings page offers ("COM1" ... "COM10"), and the largest
  // replay factor a state file may give (ten times slower than recorded; the page sets
  // 0, "at once", up to 1).
  static constexpr uint32_t kPortCount = 10;
  static constexpr const char16_t* kBaudRates[12] = {u"1200",  u"2400",  u"4800",   u"9600",
                                                     u"14400", u"19200", u"38400",  u"56000",
                                                     u"57600", u"115200", u"128000", u"256000"};
  static constexpr double kMaxFactor = 10.0;
  static bool IsOfferedPort(const gnx::CString& port);
  static bool IsOfferedBaudRate(const gnx::CString& rate);
  // NaN, the infinities and negative factors are refused too.
  static bool IsOfferedFactor(double factor);

  CNmeaService();
  ~CNmeaService() override;

  // Source-change sinks (CNmeaServiceEvent) attach as to any object; the client's
  // error observers keep their own overloads.
  using gnx::CAnyObject::AttachEvent;
  using gnx::CAnyObject::DetachEvent;
  using gnx::CClient::AttachEvent;
  using gnx::CClient::DetachEvent;

  virtual bool SaveState(gnx::CStream* stream);
  // False (nothing changed) for a cut stream; values the settings page could not have
  // set are refused one by one (above) and the ones held kept.
  virtual bool LoadState(gnx::CStream* stream);

  void SetEmulation(int32_t mode);
  void SetPort(const gnx::CString& port);
  void SetBaudRate(const gnx::CString& rate);
  void SetEmulationFile(const gnx::CString& path);
  void SetTraceFile(const gnx::CString& path);
  void SetTracing(bool on);
  // Closes the trace file; the next start of a port opens it again when tracing.
  void CloseTrace();
  void SetEmulationSpeed(int32_t percent);
  void SetHandlers(gnx::CWindow* window, CCoordGpsData* position, CSatteliteGpsData* satellites,
                   bool* busy);

  bool Start();
  bool Stop(bool notify);

  void SetAwaitingData() { m_AwaitingData.exchange(1); }
  bool IsAwaitingData() const { return m_AwaitingData.load() == 1; }
  double GetRunningSeconds() const;
  bool IsOpen() const;
  // Running also while the receiver is lost: the service waits for it to come back.
  bool IsRunning() const { return (IsOpen() || IsReceiverLost()) && IsRunFlagSet(); }
  // The receiver's device went away while the service ran, and has not come back yet.
  bool IsReceiverLost() const { return m_Lost.load(); }
  // The receiver came back after it had been lost, since the service started.
  bool HasReceiverComeBack() const { return m_CameBack.load(); }

  CNmeaParser* GetParser() { return &m_Parser; }
  bool IsEmulation() const { return m_Mode == 1; }
  bool IsTracing() const { return m_Tracing; }
  const gnx::CString& GetPort() const { return m_Port; }
  const gnx::CString& GetBaudRate() const { return m_BaudRate; }
  const gnx::CString& GetEmulationFile() const { return m_EmulationPath; }
  const gnx::CString& GetTraceFile() const { return m_TracePath; }
  int32_t GetEmulationSpeed() const;

  // The service runs no timer of its own.
  void OnTimer(uint32_t) override {}

  // One pass of reading (public so that a test can drive the passes itself).
  void Main() override;

 private:
  class TSourceHold;
  // True while the controlling thread waits for the source lock (a setter, Stop): a
  // receiver pass then ends at once, so no change waits for bytes that keep coming.
  bool IsSourceWanted() const { return m_SourceWanted.load() > 0; }

  // REQUIRES: m_SourceLock held (or the reader not running).
  bool Open();
  // report: a port that does not open says so in a message box.
  bool OpenPort(bool report);
  bool OpenTraceFile();
  void Close();
  void RaiseOpenFailure(const char16_t* what, const gnx::CString& path);
  // Stop's work after the reader is gone (or by the reader itself).
  void StopSource(bool notify);
  void StopByReader(bool notify);
  void Post(uint32_t message, CGpsData* record);
  void OfferPending();
  // True once the window holds its copy of the last replayed record posted to it.
  bool WindowCopiedPosted();
  // Reads port bytes until a sentence completes (true); false when the port went
  // away, or after the empty reads allowed (one when endWhenEmpty).
  bool ReadPortSentence(bool endWhenEmpty);
  // A byte read goes to the trace file when it is open; the file's buffer is handed to
  // the system at most kTraceFlushSeconds after its first byte was written.
  void TraceByte(uint8_t byte);
  void FlushTraceWhenDue();
  void FlushTrace();
  // The completed sentence: 1031 when awaited, then the parsed record offered.
  void TakeSentence();
  // 1053 after more than kSilentReads empty reads; the count starts again.
  void ReportSilence();
  // The port's device has gone: the port closed, kMsgReceiverLost posted.
  void LoseReceiver();
  // A lost receiver's port tried again once kReopenSeconds have passed since the last
  // try; true (kMsgReceiverBack posted) when it is open again.
  bool FindReceiver();

  int32_t m_Mode = 0;
  gnx::CString m_Port;
  gnx::CString m_BaudRate;
  gnx::CString m_EmulationPath;
  gnx::CString m_TracePath;
  bool m_Tracing = false;
  TNmeaReplayClock m_Clock;
  gnx::CWindow* m_Window = nullptr;
  bool* m_Busy = nullptr;
  CCoordGpsData* m_WindowPosition = nullptr;
  CSatteliteGpsData* m_WindowSatellites = nullptr;
  std::atomic<HANDLE> m_PortHandle;
  gnxsys::CTextFile m_EmulationFile;
  gnxsys::CTextFile m_TraceFile;
  // Traced bytes not yet flushed, and the timestamp of the first of them.
  bool m_TraceWaiting = false;
  int64_t m_TraceWaitingSince = 0;
  CNmeaParser m_Parser;
  uint32_t m_EmptyReads = 0;
  CGpsData* m_Pending = nullptr;
  // A replayed record posted to the window and not yet copied by it: the parser refills
  // the same record, so the file is read on only once the window holds its copy.
  CGpsData* m_Posted = nullptr;
  std::atomic<int32_t> m_AwaitingData{0};
  int64_t m_StartTime = 0;
  std::atomic<bool> m_EmulationOpen{false};
  std::atomic<bool> m_Lost{false};
  std::atomic<bool> m_CameBack{false};
  // When the lost receiver's port was last tried (gnxsys::CTimestamp::GetTimestamp).
  int64_t m_LastReopen = 0;
  // Held by a pass while it uses the source, the trace file and the parser.
  std::recursive_mutex m_SourceLock;
  // The controlling thread's waits for m_SourceLock (and Stop's for the reader).
  std::atomic<int32_t> m_SourceWanted{0};
};

}  // namespace qrl
