// CConverterService: reads and writes track and waypoint files on a thread of its own,
// so that the user interface stays responsive behind a progress dialog with a "Stop"
// button (CConverterServiceCallBckWnd). It owns one object of each file converter,
// lets the user choose a file and its type, and runs one pass (Main) per Connect:
// open the file, read or write with the chosen converter, report the end.
//
// Messages to the callback window, posted from the service's thread: 1062 (wParam 1
// success, 0 failure) when the pass ended; 1064 (wParam the message record) for a new
// progress or error text. A pass that could not open its file, or whose converter
// raised an error, reports the text and posts no 1062: the dialog shows it until
// "Stop". A pass whose converter gave a notice (lines left out, why nothing was read)
// ends with the dialog showing the notice until the person closes it.
//
// Threads: Main and the converters run on the service's thread; everything else on the
// main thread. The text record is shared under its mutex; the file, the track and the
// waypoint list belong to the pass while it runs, so after the dialog the caller ends
// the pass with FinishPass before it uses them.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/service.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnxsys/mutex.h"
#include "gnxsys/text_file.h"
#include "shell/quorlan_dlg.h"
#include "tracks/file_converter.h"
#include "tracks/track.h"
#include "tracks/waypoint.h"

namespace gnx {
class CAnyProjection;
class CWindow;
}  // namespace gnx

namespace qrl {

class CGpsUtility;

class CConverterService : public gnx::CAnyService, public CConverterOwner {
 public:
  enum TOperation : uint32_t { kNoOperation = 0, kReadTrack = 1, kReadWaypoints = 2, kWriteTrack = 3, kWriteWaypoints = 4 };
  static constexpr uint32_t kMsgPassEnded = 1062;
  static constexpr uint32_t kMsgText = 1064;
  // Open modes of the file: bytes for reading, 8-bit text (CR LF ends) for writing.
  static constexpr uint32_t kReadMode = 17, kWriteMode = 2;
  // How long the caller waits for a pass that was asked to stop.
  static constexpr int32_t kPassWaitMs = 10000;

  // The last text reported, under its lock. m_Posted: a 1064 is on its way and the
  // dialog has not yet taken the text. Later texts replace it without another post,
  // and posts come at most every kTextIntervalMs, so a fast pass never keeps the
  // dialog's queue full (its "Stop" stays responsive); the dialog takes the last text
  // with 1062.
  struct TMessage {
    gnx::CString m_Text;
    // The last notice of the pass, which the dialog shows at the end.
    gnx::CString m_Notice;
    gnxsys::CMutex m_Lock;
    std::atomic<bool> m_Posted{false};
    int64_t m_LastPostMs = INT64_MIN / 2;  // the service thread's
  };
  static constexpr int64_t kTextIntervalMs = 100;

  // The four converters (text, ".plt", ".wpt", NMEA), each with the service as owner.
  CConverterService();
  ~CConverterService() override;

  // The GPS utility that owns the service (not held); it sets itself when it activates.
  void SetGpsUtility(CGpsUtility* utility);
  // Let the user choose a file of the kind (the file chooser on template 814, the last
  // type of the kind preselected); false when the user cancels. On OK the converter of
  // the chosen type becomes the current one and the type is remembered.
  bool ChooseFileToRead(bool tracks);
  bool ChooseFileToWrite(bool tracks, const gnx::CString& proposed);

  // --- what the caller gives before the dialog runs ---
  void SetCallbackWnd(gnx::CWindow* window);
  void SetOperation(uint32_t operation) { m_Operation = operation; }
  void SetTrack(CTrack* track) { m_Track = track; }
  void SetProjection(gnx::CAnyProjection* projection);
  void SetFileName(const gnx::CString& name) { m_FileName = name; }
  // The list a read fills or a write writes.
  gnx::CPtrArray<CWaypoint>& GetWaypoints() { return m_Waypoints; }
  CTrack* GetTrack() const { return m_Track.Get(); }
  const gnx::CString& GetFileName() const { return m_FileName; }
  uint32_t GetOperation() const { return m_Operation; }
  CFileConverter* GetCurrentConverter() const { return m_CurrentConverter.Get(); }
  gnx::CPtrArray<CFileConverter>& GetConverters() { return m_Converters; }
  uint32_t GetLastTrackType() const { return m_LastTrackType; }
  uint32_t GetLastWaypointType() const { return m_LastWaypointType; }
  // The callback window's handle, once its dialog has a window (0 before and after).
  void SetCallbackHandle(HWND window);

  // The text into the message record (under its lock) and, with a callback window, 1064
  // unless one is still waiting to be taken. A notice is also kept as the pass's notice.
  void ReportText(const gnx::CString& text);
  void ReportNotice(const gnx::CString& text) override;
  TMessage& GetMessage() { return m_Message; }
  // Clears the run flag and closes the file.
  void Finish();
  // After the dialog: waits up to timeout for the pass to end, then Finish. False on a
  // time-out: the pass still owns the file and the data, which the caller must not use
  // (the service stays alive with them; its thread ends on its own).
  bool FinishPass(int32_t timeout = kPassWaitMs);

  // Saved state (part of the GPS utility's): last track type (4 bytes), last waypoint
  // type (4 bytes), the file name's stored form. LoadState takes all or nothing.
  void SaveState(gnx::CStream* stream);
  bool LoadState(gnx::CStream* stream);

  // CConverterOwner: the run flag, ReportText (ReportNotice above), the GPS utility's
  // track filter.
  bool IsRunning() override { return IsRunFlagSet(); }
  void ReportProgress(const gnx::CString& text) override { ReportText(text); }
  TTrackFilter* GetTrackFilter() override;

 protected:
  void DoConnect() override {}
  // One pass: open, convert, report (see the file's comment).
  void Main() override;
  void DoDisconnect() override {}

 private:
  bool ChooseFile(bool tracks, bool toWrite);
  bool RunPass();
  void Post(uint32_t message, WPARAM wParam);

  uint32_t m_Operation;
  gnx::CString m_FileName;
  gnx::CPtr<CFileConverter> m_CurrentConverter;
  gnx::CPtrArray<CFileConverter> m_Converters;
  gnxsys::CTextFile m_File;
  TMessage m_Message;
  gnx::CPtr<gnx::CWindow> m_CallbackWnd;
  std::atomic<HWND> m_CallbackHandle;
  // Not counted: the GPS utility owns the service.
  CGpsUtility* m_GpsUtility = nullptr;
  gnx::CPtr<CTrack> m_Track;
  gnx::CPtrArray<CWaypoint> m_Waypoints;
  uint32_t m_LastTrackType;
  uint32_t m_LastWaypointType;
  gnx::CPtr<gnx::CAnyProjection> m_Projection;
};

}  // namespace qrl

namespace gnx {

// The progress dialog of a conversion on template 816: the title in item 1085 until the
// first text comes, the texts of the service, and "Stop". It starts the service when
// it opens. When the pass ends it closes, unless the pass gave a notice: then the
// notice stays, "Stop" becomes "Close", and the dialog ends when the person presses
// it. Its result: 1 when the pass ended with success, 2 when it failed or the user
// pressed "Stop" (the caller then takes nothing as read).
class CConverterServiceCallBckWnd : public CQuorlanDlg {
 public:
  static constexpr uint32_t kTemplate = 816;
  static constexpr int32_t kTextItem = 1085;
  static constexpr int32_t kStopButton = 1;

  explicit CConverterServiceCallBckWnd(qrl::CConverterService* service);
  ~CConverterServiceCallBckWnd() override;

  void SetTitle(const CString& title) { m_Title = title; }
  const CString& GetText() const { return m_Text; }

  // 1062 ends the dialog (1 for success, else 2), or shows the pass's notice; 1064
  // shows the service's text.
  int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The base's look, "Stop" in the interface language, the title shown; then the
  // service starts.
  bool OnInitDialog() override;
  // "Stop": the service's run flag goes off and the dialog ends with 2. "Close", after
  // the pass: the dialog ends with the pass's result.
  void OnOK() override;
  // The pass has ended and its notice is shown.
  bool IsShowingNotice() const { return m_PassEnded; }
  GNX_DECLARE_MESSAGE_MAP()

 private:
  // Copies the record's text (its notice, when the pass has ended with one) under its
  // lock and shows it; whether there was a notice.
  bool TakeText(qrl::CConverterService::TMessage* record, bool passEnded = false);

  CPtr<qrl::CConverterService> m_Service;
  CString m_Title;
  CString m_Text;
  bool m_PassEnded = false;
  bool m_PassResult = false;
};

}  // namespace gnx
