// What the two command-list bars share: the list of counted command pointers, each
// command's picture, its tool tip, the buttons made from the list and the idle update.
// The bars differ in how a button id names a list index, so they pass that mapping in.
#pragma once

#include <cstdint>
#include <functional>

#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/vector.h"
#include "gnxforms/tool_bar.h"
#include "gnxgraphics/bitmap.h"

namespace gnx {

class CAnyCommand;

namespace bars {

using CommandList = CVector<CPtr<CAnyCommand>>;

// The command's picture: its default bitmap, else its icon handle. The icon stays the
// command's: it is given back before the wrapper goes.
class CCommandPicture {
 public:
  explicit CCommandPicture(CAnyCommand* command);
  ~CCommandPicture();
  CCommandPicture(const CCommandPicture&) = delete;
  CCommandPicture& operator=(const CCommandPicture&) = delete;

  bool Found() const { return m_Found; }
  CBitmap& Get() { return m_Picture; }

 private:
  CBitmap m_Picture;
  bool m_Borrowed = false;
  bool m_Found = false;
};

// Null beyond the list and for a separator.
CAnyCommand* CommandAt(CommandList& list, int index);

// Lists the command and, when the bar has a window, adds its button through addButton
// (command, its 1-based position); the new index.
int AppendToList(CWindow& bar, CommandList& list, CAnyCommand* command,
                 const std::function<void(CAnyCommand*, uint32_t)>& addButton);

// Replaces the entry and its image; false for an index beyond the list.
bool ReplaceCommand(CToolBar& bar, CommandList& list, CAnyCommand* command, int index);

// Deletes the buttons (when there is a window) and empties the list.
void ClearCommands(CToolBar& bar, CommandList& list);

// The command's name, with " (hot key)" (no '&') when both are there.
CString CommandToolTip(CAnyCommand* command);

// A button for the command (null: a separator) with that id, its picture appended to
// the bar's images.
void AddButton(CToolBar& bar, CAnyCommand* command, uint32_t id);

// Each button follows its command: enabled and checked as it says, or unchecked and
// disabled. commandOfID names the command of a button id (null: none).
void UpdateButtons(CToolBar& bar, const std::function<CAnyCommand*(uint32_t)>& commandOfID);

// Sizes the bitmaps and buttons to the image list, makes the tool bar and gives it the
// caption; -1 (no window) without an image list.
LRESULT FinishCreate(CToolBar& bar, LPARAM createStruct, CString& caption);

}  // namespace bars
}  // namespace gnx
