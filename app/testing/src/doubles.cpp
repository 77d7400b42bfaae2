// Recording doubles of a tool's surroundings.
#include "qrl/testing/doubles.h"

#include "gnxgraphics/scaler.h"

namespace qrl::testing {

namespace {

// Test doubles that keep a copy of the messages a tool sends and can give answers a test prepared.
// The recording owner logs a message, looks for a scripted result and only then falls back to the
// base utility. The fake map tool does the same for a fixed list of names, with a memory canvas as
// a further answer. The receiver turns selection messages into notices holding row positions. The
// logs are filled in order of arrival, and counting goes by message name.
std::u16string NameOf(const gnx::CMessage* message) {
  const char16_t* text = message->GetName()->GetBuffer();
  return text ? std::u16string(text) : std::u16string();
}

int CountIn(const std::vector<TRecordedMessage>& log, const char16_t* name) {
  int count = 0;
  // The comparison is by text, not by pointer, and its bool adds 0 or 1.
  for (const TRecordedMessage& m : log) count += m.name == name;
  return count;
}

}  // namespace

TRecordedMessage Record(gnx::CMessage* message) {
  TRecordedMessage m;
  m.name = NameOf(message);
  m.code = message->GetCode();
  m.sender = message->GetSender();
  m.p[0] = message->GetParam1();
  m.p[1] = message->GetParam2();
  m.p[2] = message->GetParam3();
  m.p[3] = message->GetParam4();
  return m;
}

// When there is no answer, result is left as it was; a scripted 0 still counts as an answer.
bool CScript::Find(const gnx::CMessage* message, int64_t& result) const {
  auto it = m_Answers.find(NameOf(message));
  if (it == m_Answers.end()) return false;
  result = it->second;
  return true;
}

int CRecordingOwner::Count(const char16_t* name) const { return CountIn(log, name); }

bool CRecordingOwner::DoMessage(gnx::CMessage* message) {
  // Logged before any answer is sought, so a message that nobody handles is counted too.
  log.push_back(Record(message));
  int64_t result = 0;
  if (script.Find(message, result)) {
    message->SetResult(result);
    return true;
  }
  return gnx::CAnyUtility::DoMessage(message);
}

bool CFakeMapTool::IsMapToolMessage(const gnx::CMessage* message) {
  static const char16_t* const kNames[] = {
      u"GetCanvas", u"GetMapView", u"GetUtility", u"SetMapView",  u"Redraw",     u"Scale",
      u"Blink",     u"SetVisibleRect", u"GetInput", u"ReleaseInput", u"AttachTask", u"DetachTask",
      u"UnselectAll"};
  for (const char16_t* name : kNames)
    if (message->IsName(name)) return true;
  return false;
}

int CFakeMapTool::Count(const char16_t* name) const { return CountIn(log, name); }

gnx::CCanvas* CFakeMapTool::FitCanvas(gnx::CMapView* view, int32_t width, int32_t height) {
  m_Canvas = new gnx::CCanvas;
  m_Canvas->CreateMemoryCanvas();
  m_Canvas->SetScaler(new gnx::CScaler);
  view->InitCanvas(m_Canvas.Get(), gnx::TSize(width, height), gnx::TSize(width, height));
  return m_Canvas.Get();
}

bool CFakeMapTool::DoMessage(gnx::CMessage* message) {
  // Names outside the list go to the base class and never reach the log.
  if (!IsMapToolMessage(message)) return qrl::CQuorlanUtility::DoMessage(message);
  log.push_back(Record(message));
  int64_t result = 0;
  // The script comes before the canvas, so a test can override GetCanvas even after FitCanvas.
  if (script.Find(message, result)) {
    message->SetResult(result);
    return true;
  }
  if (message->IsName(u"GetCanvas") && m_Canvas) {
    message->SetResult(reinterpret_cast<intptr_t>(m_Canvas.Get()));
    return true;
  }
  return false;
}

std::vector<uint32_t> CRecordingReceiver::Positions(gnx::CAnyObject* object) {
  std::vector<uint32_t> positions;
  // A null object or one that is not a subtable gives an empty list.
  if (auto* subtable = dynamic_cast<gnx::CSubtable*>(object))
    for (uint32_t i = 0; i < subtable->GetCount(); ++i) positions.push_back(subtable->GetOwnerIndex(i));
  return positions;
}

bool CRecordingReceiver::DoMessage(gnx::CMessage* message) {
  const bool append = message->IsName(u"AppendSelItems");
  if (!append && !message->IsName(u"RemoveSelItems") && !message->IsName(u"OnAppendTable"))
    return gnx::CAnyObject::DoMessage(message);
  auto object = [](int64_t p) { return reinterpret_cast<gnx::CAnyObject*>(static_cast<intptr_t>(p)); };
  TSelectionNotice notice;
  notice.name = NameOf(message);
  notice.sender = message->GetSender();
  notice.table = dynamic_cast<gnx::CTable*>(object(message->GetParam1()));
  if (append) {
    // The positions are copied now, so later changes to the subtables do not alter the notice.
    notice.set = Positions(object(message->GetParam2()));
    notice.items = Positions(object(message->GetParam3()));
  } else if (message->IsName(u"RemoveSelItems")) {
    // The removed items travel in parameter 2, where an append has its set; OnAppendTable leaves
    // both lists empty.
    notice.items = Positions(object(message->GetParam2()));
  }
  notices.push_back(std::move(notice));
  return true;
}

}  // namespace qrl::testing
