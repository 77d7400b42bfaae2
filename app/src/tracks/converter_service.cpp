// The conversion service: track and waypoint files read and written on a thread of its own.
#include "tracks/converter_service.h"

#include <chrono>
#include <climits>
#include <exception>

#include "gnx/kernel_thread.h"
#include "gnxforms/label.h"
#include "gnxgeo/any_projection.h"
#include "gnxsys/exception.h"
#include "gps/gps_tools.h"
#include "gps/gps_utility.h"
#include "gps/state_values.h"
#include "platform/message_box.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "shell/quorlan_file_dlg.h"
#include "shell/resource_instance.h"
#include "tracks/nmea_file_converter.h"
#include "tracks/ozi_file_converter.h"
#include "tracks/text_file_converter.h"

namespace qrl {

namespace {

// Reads and writes track and waypoint files away from the interface thread. Choosing a file also
// chooses its converter; the callback dialog then registers its window and calls Connect, and Main
// runs one pass through RunPass. Progress and notices travel back through m_Message, whose texts
// are guarded by its lock, with posted messages telling the dialog to fetch them. The track,
// waypoints and projection belong to the pass until FinishPass returns true.
constexpr const char16_t* kCannotOpen = u"Can't open file:";

// The part after the last "/" cut before its first ".": "/x/trip.2004.plt" -> "trip".
gnx::CString TrackNameOf(const gnx::CString& path) { return path.RightTo(u'/').LeftTo(u'.'); }

}  // namespace

CConverterService::CConverterService()
    : m_Operation(kNoOperation), m_CallbackHandle(0), m_LastTrackType(0), m_LastWaypointType(0) {
  // The order of these converters is the order of the file types in the dialog. ChooseFile maps an
  // index back by it, and SaveState stores such indexes, so a changed order gives stored values
  // another meaning.
  m_Converters.Append(new CTextFileConverter);
  m_Converters.Append(new CPltFileConverter);
  m_Converters.Append(new CWptFileConverter);
  m_Converters.Append(new CNmeaFileConverter);
  for (uint32_t i = 0; i < m_Converters.GetCount(); ++i) m_Converters.GetAt(i)->SetOwner(this);
}

CConverterService::~CConverterService() {
  // A thread still running belongs to the base's rule (left detached); the converters
  // go with the service.
  m_CurrentConverter = nullptr;
  // A converter reports through its owner pointer when that is set; clearing it keeps one that is
  // still referenced elsewhere from calling a destroyed service.
  for (uint32_t i = 0; i < m_Converters.GetCount(); ++i) m_Converters.GetAt(i)->SetOwner(nullptr);
}

void CConverterService::SetCallbackWnd(gnx::CWindow* window) {
  m_CallbackWnd = window;
  SetCallbackHandle(window ? window->GetHandle() : 0);
}

void CConverterService::SetCallbackHandle(HWND window) {
  // A new window starts without the texts of an earlier pass.
  m_Message.m_Lock.Lock();
  m_Message.m_Text.SetBuffer(u"");
  m_Message.m_Notice.SetBuffer(u"");
  m_Message.m_Lock.Unlock();
  m_CallbackHandle.store(window);
  // A message posted to the earlier window may never be taken; a flag left true would hold back
  // each later text.
  m_Message.m_Posted.store(false);
  // Far enough in the past for the first text to pass the interval test, yet halved so that
  // subtracting it from the present time cannot overflow.
  m_Message.m_LastPostMs = INT64_MIN / 2;
}

void CConverterService::SetGpsUtility(CGpsUtility* utility) { m_GpsUtility = utility; }

void CConverterService::SetProjection(gnx::CAnyProjection* projection) { m_Projection = projection; }

TTrackFilter* CConverterService::GetTrackFilter() {
  return m_GpsUtility ? &m_GpsUtility->GetTrackManager().GetTrackFilter() : nullptr;
}

bool CConverterService::ChooseFileToRead(bool tracks) { return ChooseFile(tracks, false); }

// The proposed name replaces m_FileName even when the dialog is cancelled, since the dialog edits
// that field directly.
bool CConverterService::ChooseFileToWrite(bool tracks, const gnx::CString& proposed) {
  m_FileName = proposed;
  return ChooseFile(tracks, true);
}

bool CConverterService::ChooseFile(bool tracks, bool toWrite) {
  gnx::CPtr<gnx::CPtrArray<gnx::CString>> types(new gnx::CPtrArray<gnx::CString>);
  for (uint32_t i = 0; i < m_Converters.GetCount(); ++i) m_Converters.GetAt(i)->GetFileFilters(types.Get(), tracks);
  // Tracks and waypoints have separate type lists, so each keeps its own last index.
  int32_t index = static_cast<int32_t>(tracks ? m_LastTrackType : m_LastWaypointType);
  bool chosen = false;
  {
    gnx::CQuorlanFileDlg dialog(toWrite ? gnx::CQuorlanFileDlg::kSaveMode : gnx::CQuorlanFileDlg::kOpenMode, false,
                                types.Get(), &m_FileName, &index);
    if (dialog.Create(reinterpret_cast<const char16_t*>(uintptr_t{gnx::CQuorlanFileDlg::kTemplate}),
                      static_cast<HWND>(0), 0, gnx::CDialog::kTopLevelDialog, GetResourceInstance())) {
      dialog.SetOwner(this);
      gnx::PlaceAboveKeyboard(dialog);
      chosen = dialog.ShowModal() == IDOK;
      if (dialog.IsValidWindow()) dialog.DestroyWindow();
    }
  }
  // The dialog was given this list, so the entries are cleared after the block above has destroyed
  // it.
  types->Clear();
  if (!chosen) return false;
  // The converter whose types hold the chosen index; none found keeps the current one.
  const uint32_t wanted = static_cast<uint32_t>(index) + 1;
  // Running total of types up to and including converter i. If the first two converters offered 2
  // types and 1 type, index 2 would give wanted 3: the totals run 2, then 3, and the second
  // converter is taken.
  uint32_t sum = 0;
  for (uint32_t i = 0; i < m_Converters.GetCount(); ++i) {
    sum += m_Converters.GetAt(i)->GetFilterCount(tracks);
    if (sum >= wanted) {
      m_CurrentConverter = m_Converters.GetAt(i);
      break;
    }
  }
  (tracks ? m_LastTrackType : m_LastWaypointType) = static_cast<uint32_t>(index);
  return true;
}

// Posting does not wait for the receiver, so the pass cannot block on an interface thread that is
// itself waiting for the pass. Without a window the message is dropped.
void CConverterService::Post(uint32_t message, WPARAM wParam) {
  const HWND window = m_CallbackHandle.load();
  if (window) ::PostMessageW(window, message, wParam, 0);
}

// The newest text is always stored, but a message goes out at most once per interval and not while
// one is still untaken. A text that is not announced is either overwritten or picked up by the
// next TakeText.
void CConverterService::ReportText(const gnx::CString& text) {
  m_Message.m_Lock.Lock();
  m_Message.m_Text = text;
  m_Message.m_Lock.Unlock();
  const HWND window = m_CallbackHandle.load();
  if (!window) return;
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch()).count();
  // The interval is tested first on purpose: exchange sets the flag, and setting it without
  // posting would leave nobody to clear it and silence later texts.
  if (now - m_Message.m_LastPostMs < kTextIntervalMs || m_Message.m_Posted.exchange(true)) return;
  m_Message.m_LastPostMs = now;
  ::PostMessageW(window, kMsgText, reinterpret_cast<WPARAM>(&m_Message), 0);
}

// The notice has a field of its own so that later progress texts do not overwrite it; a later
// notice does. The lock is released first because ReportText takes it again.
void CConverterService::ReportNotice(const gnx::CString& text) {
  m_Message.m_Lock.Lock();
  m_Message.m_Notice = text;
  m_Message.m_Lock.Unlock();
  ReportText(text);
}

void CConverterService::Finish() {
  Disconnect();
  m_File.Close();
}

// Asks the pass to stop, then waits for its thread. On false the thread may still be using the
// file and the data, so the caller must neither change nor free them.
bool CConverterService::FinishPass(int32_t timeout) {
  Disconnect();
  if (!WaitForService(timeout)) {
    gnxsys::CException::ShowMessage(u"system.qrl.CConverterService.FinishPass.timeout",
                                    u"The conversion pass did not end; its data is left to it.");
    return false;
  }
  Finish();
  return true;
}

// A caught failure sends its text but no kMsgPassEnded, so the dialog is not closed by the pass;
// OnOK then ends it with IDCANCEL.
void CConverterService::Main() {
  // The pass works on the track or the waypoints it was handed, and on the map's
  // projection, which the caller leaves alone until FinishPass.
  gnx::CThreadHandOver handOver;
  bool result = false;
  try {
    result = RunPass();
  } catch (const gnxsys::CException& failure) {
    ReportText(gnx::CString(failure.GetText()));
    Finish();
    return;
  } catch (const std::exception& failure) {
    ReportText(gnx::CString(failure.what()));
    Finish();
    return;
  }
  // Posted while the file is still open, so the end of the dialog does not mean the thread is
  // done; FinishPass provides that.
  Post(kMsgPassEnded, result ? 1 : 0);
  Finish();
}

bool CConverterService::RunPass() {
  // An unknown operation opens nothing: opening for writing would empty the file.
  if (m_Operation < kReadTrack || m_Operation > kWriteWaypoints) return false;
  if (!m_File.IsOpen()) {
    const uint32_t mode = m_Operation == kReadTrack || m_Operation == kReadWaypoints ? kReadMode : kWriteMode;
    if (!m_File.Open(m_FileName.GetBuffer(), mode)) {
      gnx::CString text(gnxsys::CException::GetLastError());
      text += kCannotOpen;
      text += m_FileName;
      throw gnxsys::CException(0, text.GetBuffer());
    }
  }
  CFileConverter* converter = m_CurrentConverter.Get();
  if (!converter) return false;
  // Set anew for each pass, because the converters outlive a pass and the projection may have been
  // replaced since.
  converter->SetProjection(m_Projection.Get());
  switch (m_Operation) {
    case kReadTrack:
      if (!m_Track.IsExist()) return false;
      // Just a default for an unnamed track: a converter that finds a track name in the file can
      // still replace it.
      if (m_Track->m_Name.IsEmpty()) m_Track->m_Name = TrackNameOf(m_FileName);
      return converter->ReadTrack(&m_File, m_Track.Get());
    case kReadWaypoints:
      m_Waypoints.Clear();
      return converter->ReadWaypoints(&m_File, &m_Waypoints);
    case kWriteTrack:
      return m_Track.IsExist() && converter->WriteTrack(m_Track.Get(), &m_File);
    case kWriteWaypoints:
      return converter->WriteWaypoints(&m_Waypoints, &m_File);
    default:
      return false;
  }
}

void CConverterService::SaveState(gnx::CStream* stream) {
  if (!stream) return;
  stream->WriteU32(m_LastTrackType);
  stream->WriteU32(m_LastWaypointType);
  m_FileName.ObjectToBuffer(stream);
}

// Reads in the order SaveState writes, into locals first, so a stream that ends early changes no
// field. A refused name keeps the current one and the load still succeeds.
bool CConverterService::LoadState(gnx::CStream* stream) {
  uint32_t trackType = 0, waypointType = 0;
  gnx::CString name;
  if (!stream || !stream->ReadU32(trackType) || !stream->ReadU32(waypointType) || !name.ObjectFromBuffer(stream))
    return false;
  // The type indexes are clamped by the file dialog; a name no dialog gives is refused.
  m_LastTrackType = trackType;
  m_LastWaypointType = waypointType;
  if (IsStoredPath(name)) m_FileName = name;
  return true;
}

}  // namespace qrl

namespace gnx {

GNX_BEGIN_MESSAGE_MAP(CConverterServiceCallBckWnd, CQuorlanDlg)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
GNX_END_MESSAGE_MAP()

CConverterServiceCallBckWnd::CConverterServiceCallBckWnd(qrl::CConverterService* service) : m_Service(service) {}

// Stops the service from posting to a window that is going away.
CConverterServiceCallBckWnd::~CConverterServiceCallBckWnd() {
  if (m_Service.IsExist()) m_Service->SetCallbackHandle(0);
}

int32_t CConverterServiceCallBckWnd::OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == qrl::CConverterService::kMsgPassEnded) {
    // The last text may have come after the last 1064.
    const bool notice = m_Service.IsExist() && TakeText(&m_Service->GetMessage(), true);
    if (!notice) {
      // With no notice to read, the dialog closes by itself with the pass's result.
      EndModal(wParam != 0 ? IDOK : IDCANCEL);
    } else {
      // What was left out, or why nothing was read, stays until it is read.
      m_PassEnded = true;
      m_PassResult = wParam != 0;
      ::SetWindowTextW(GetDlgItem(kStopButton), qrl::LoadProgramString(qrl::kStrCloseReport).GetBuffer());
    }
    if (result) *result = 0;
    return 1;
  }
  if (message == qrl::CConverterService::kMsgText) {
    // The parameter points at the service's own record, not at a copy, so the service has to
    // outlive messages still queued.
    TakeText(reinterpret_cast<qrl::CConverterService::TMessage*>(wParam));
    if (result) *result = 0;
    return 1;
  }
  return CWindow::OnWndMessage(message, wParam, lParam, result);
}

// Shows the notice in preference to the last text once the pass has ended, and returns whether
// there was one.
bool CConverterServiceCallBckWnd::TakeText(qrl::CConverterService::TMessage* record, bool passEnded) {
  if (!record) return false;
  record->m_Lock.Lock();
  const bool notice = passEnded && !record->m_Notice.IsEmpty();
  const CString& text = notice ? record->m_Notice : record->m_Text;
  const bool changed = !m_Text.IsEqual(text, true);
  // Copied under the lock, as text refers into the record that the pass's thread may rewrite.
  if (changed) m_Text = text;
  // Cleared together with taking the text, so a newer one can be announced again.
  record->m_Posted.store(false);
  record->m_Lock.Unlock();
  // Done after unlocking so the pass does not wait for the control to redraw, and skipped for an
  // unchanged text.
  if (changed) ::SetWindowTextW(GetDlgItem(kTextItem), m_Text.GetBuffer());
  return notice;
}

bool CConverterServiceCallBckWnd::OnInitDialog() {
  CQuorlanDlg::OnInitDialog();
  LocalizeDlgItemText(GetHandle(), kStopButton);
  if (CWindow* text = GetDlgItemCtrl(kTextItem)) text->SetBackgroundColor(kDialogBackColor);
  ::SetWindowTextW(GetDlgItem(kTextItem), m_Title.GetBuffer());
  if (m_Service.IsExist()) {
    // Must come before Connect: it clears the old texts, and a pass started earlier could report
    // while no window is set.
    m_Service->SetCallbackHandle(GetHandle());
    m_Service->Connect();
  }
  return true;
}

void CConverterServiceCallBckWnd::OnOK() {
  // The pass is already over and just its notice was being read, so its stored result is returned.
  if (m_PassEnded) {
    EndModal(m_PassResult ? IDOK : IDCANCEL);
    return;
  }
  // Requests the stop without waiting; the wait is FinishPass's part.
  if (m_Service.IsExist()) m_Service->Disconnect();
  // A stopped or failed pass is no result: the caller takes nothing as read.
  EndModal(IDCANCEL);
}

}  // namespace gnx
