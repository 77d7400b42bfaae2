// Recording doubles of a tool's surroundings.
//
// CRecordingOwner: a tool's owner that logs every message it gets (name or code,
// sender, the four parameters as whole 64-bit values) and answers the results scripted
// for a name; an unscripted message goes on to its own owner as a tool's would (false
// without one).
//
// CFakeMapTool: stands in for the map window tool. Its own messages are recorded and
// answered only when scripted (an unscripted one answers false); "GetCanvas", once
// FitCanvas made a memory canvas fitted to a map view, answers that canvas. Every
// other message (the utility manager's) goes on to its owner.
//
// CRecordingReceiver: a selection receiver that records "OnAppendTable",
// "AppendSelItems" and "RemoveSelItems" with copies of what they carry: the table held,
// and the base positions of the set and of the items, which outlive the notice.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gnx/message.h"
#include "gnx/ptr.h"
#include "gnx/subtable.h"
#include "gnx/table.h"
#include "gnx/utility.h"
#include "gnxgeo/map_view.h"
#include "gnxgraphics/canvas.h"
#include "shell/quorlan_utility.h"

namespace qrl::testing {

struct TRecordedMessage {
  std::u16string name;  // empty for a message by code
  int32_t code = 0;
  gnx::CAnyObject* sender = nullptr;
  int64_t p[4] = {0, 0, 0, 0};
};

TRecordedMessage Record(gnx::CMessage* message);

// The scripted answers by message name: the result, given back with true.
class CScript {
 public:
  void Answer(const char16_t* name, int64_t result) { m_Answers[name] = result; }
  void Forget(const char16_t* name) { m_Answers.erase(name); }
  // Whether the name is scripted; result then holds its answer.
  bool Find(const gnx::CMessage* message, int64_t& result) const;

 private:
  std::map<std::u16string, int64_t> m_Answers;
};

class CRecordingOwner : public gnx::CAnyUtility {
 public:
  std::vector<TRecordedMessage> log;
  CScript script;

  // How many messages by that name arrived.
  int Count(const char16_t* name) const;

 protected:
  bool DoMessage(gnx::CMessage* message) override;
};

class CFakeMapTool : public qrl::CQuorlanUtility {
 public:
  // The map window tool's own messages, which this double keeps to itself.
  static bool IsMapToolMessage(const gnx::CMessage* message);

  std::vector<TRecordedMessage> log;
  CScript script;

  // A memory canvas over the screen of width x height pixels, its scaler fitted to
  // the map view; "GetCanvas" answers it from then on.
  gnx::CCanvas* FitCanvas(gnx::CMapView* view, int32_t width = 240, int32_t height = 320);
  gnx::CCanvas* Canvas() const { return m_Canvas.Get(); }
  int Count(const char16_t* name) const;

 protected:
  bool DoMessage(gnx::CMessage* message) override;

 private:
  gnx::CPtr<gnx::CCanvas> m_Canvas;
};

struct TSelectionNotice {
  std::u16string name;
  gnx::CAnyObject* sender = nullptr;
  gnx::CPtr<gnx::CTable> table;
  // The base positions of the table's selection set ("AppendSelItems") and of the
  // items added or removed.
  std::vector<uint32_t> set, items;
};

class CRecordingReceiver : public gnx::CAnyObject {
 public:
  std::vector<TSelectionNotice> notices;

  static std::vector<uint32_t> Positions(gnx::CAnyObject* subtable);

 protected:
  bool DoMessage(gnx::CMessage* message) override;
};

}  // namespace qrl::testing
