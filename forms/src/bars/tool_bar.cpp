// The tool bar: creation over the platform control, button records and style words,
// and the idle update of its buttons.
#include "gnxforms/tool_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gnx/dictionary.h"
#include "gnx/integer.h"
#include "gnx/stream.h"
#include "gnxforms/bars.h"
#include "gnxforms/ce_command_bar.h"
#include "gnxforms/cmd_ui.h"
#include "gnxforms/dock_state.h"
#include "gnxforms/window_library.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/pen.h"
#include "gnxsys/string.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/object.h"
#include "platform/gdi/sys_color.h"
#include "platform/image_list.h"
#include "platform/painting.h"

namespace gnx {

namespace {

// These bits of a caller's style word go to m_BarStyle, the rest to the window style.
constexpr uint32_t kBarStyleMask = 0x0040FFFF;
// No parent alignment, no vertical move, no divider, no resize.
constexpr uint32_t kControlBits = 0x4E;
constexpr uint32_t kFrameToolBarBit = 0x0008;
// Separator width in pixels. A separator's iBitmap field holds its width and not an image index.
constexpr int kSeparatorWidth = 6;
constexpr TBorderStyle kControlBorder = static_cast<TBorderStyle>(5);
// The button-record messages of this ABI's record layout.
constexpr UINT kInsertButton = TB_INSERTBUTTONW;
constexpr UINT kAddButtons = TB_ADDBUTTONSW;
// The tool bar's part of the state, after the control bar's 42 bytes.
constexpr uint32_t kToolBarStateSize = 70;
// LoadState asks for 42 + 70 = 112 bytes before it reads anything.
constexpr uint32_t kBarStateSize = 42;

// Packs two sizes into one message parameter, with the first in the low word: 16 and 15 give
// 0x000F0010.
LPARAM Pack(int low, int high) {
  return static_cast<LPARAM>((static_cast<uint32_t>(high & 0xFFFF) << 16) | static_cast<uint32_t>(low & 0xFFFF));
}

// The style is in bits 0 to 7 and the state in bits 16 to 23. The records come from ReadButton
// with the enabled bit turned round, so a plain enabled button gives 0.
uint32_t StyleWord(const TBBUTTON& b) { return b.fsStyle | (static_cast<uint32_t>(b.fsState) << 16); }

// The reverse of StyleWord. Bits 8 to 15 and 24 to 31 have no place in the record and are dropped.
void SetStyleWord(TBBUTTON& b, uint32_t style) {
  b.fsStyle = static_cast<BYTE>(style & 0xFF);
  b.fsState = static_cast<BYTE>((style >> 16) & 0xFF);
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_PAINT, kSigPaint, OnPaint)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
GNX_END_MESSAGE_MAP()

CToolBar::CToolBar() : m_ImageSize(16, 15), m_ButtonSize(23, 22) {
  m_TopBorder = 3;
  m_BottomBorder = 3;
  m_BackgroundColor = ::GetSysColor(COLOR_BTNFACE);
  SetAutoDestroy(true);
}

CToolBar::~CToolBar() {
  // The count only mirrors the control's number of buttons; this class keeps no block of element
  // records behind it.
  m_ElementCount = 0;
  m_TextMap = nullptr;
  if (CToolBarCtrl* control = m_Control.Get()) {
    // The wrapper shares this bar's window: it must not destroy it.
    control->SetHandle(0);
    m_Control.Remove();
  }
}

// The wrapper is made on first use. Its handle is set again on each call, since the window may
// have been created or destroyed since the last one.
CToolBarCtrl& CToolBar::GetToolBarCtrl() {
  if (!m_Control) m_Control = new CToolBarCtrl;
  m_Control->SetHandle(GetHandle());
  return *m_Control;
}

void CToolBar::SetToolBarOwner(CWindow* owner) {
  // TB_SETPARENT tells the control which window gets its notifications; without it they would
  // still go to the former owner.
  if (GetHandle()) SendMessageW(TB_SETPARENT, GetHandle(owner));
  SetParent(owner);
}

bool CToolBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return CWindow::OnNotify(wParam, lParam, result);
}

bool CToolBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return CWindow::OnChildNotify(message, wParam, lParam, result);
}

// --- creation ---

bool CToolBar::Create(CWindow* parent, uint32_t barStyle, uint32_t id) {
  const CRect borders(static_cast<TCoord>(m_LeftBorder), static_cast<TCoord>(m_TopBorder),
                      static_cast<TCoord>(m_RightBorder), static_cast<TCoord>(m_BottomBorder));
  return CreateEx(parent, 0, barStyle, borders, id);
}

bool CToolBar::CreateEx(CWindow* parent, uint32_t controlStyle, uint32_t barStyle, const CRect& borders,
                        uint32_t id) {
  // The borders must be in place before the window exists, because sizing messages can arrive
  // while it is being created.
  SetBorders(borders.GetMinX(), borders.GetMinY(), borders.GetMaxX(), borders.GetMaxY());
  m_BarStyle = barStyle & kBarStyleMask;
  // Marks the bar with the id that frame_command_bar.cpp gives to a bar it creates.
  if (id == 0xE800) m_BarStyle |= kFrameToolBarBit;
  const uint32_t style = (barStyle & ~kBarStyleMask) | kControlBits | controlStyle;
  RegisterFormsWindowClasses(kBarReg);
  if (!DoCreateWnd(style, 0, TOOLBARCLASSNAMEW, u"", &borders, parent, static_cast<int32_t>(id), kControlBorder))
    return false;
  // The control can take the sizes only now that it has a window; before this they were just
  // stored in the fields.
  SetSizes(m_ButtonSize, m_ImageSize);
  return true;
}

// The record size must reach the control before the first button does, as it tells the control how
// to read the records. It is skipped when the base class refuses the creation with -1.
LRESULT CToolBar::OnCreate(LPARAM createStruct) {
  const LRESULT result = CControlBar::OnCreate(createStruct);
  // This ABI's button record, pointer-sized data and string fields included.
  if (result != -1) SendMessageW(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  return result;
}

// The wrapper lets go of the window first. The image list must be fetched while the window still
// answers messages, so the base handler comes last.
void CToolBar::OnDestroy() {
  if (m_Control) m_Control->SetHandle(0);
  if (m_ImageBitmap) {
    ::DeleteObject(m_ImageBitmap);
    m_ImageBitmap = 0;
  }
  // Covers the lists that AppendBitmap created as well, since the control hands back whichever
  // list it has now.
  if (const auto list = static_cast<HIMAGELIST>(SendMessageW(TB_GETIMAGELIST))) ImageList_Destroy(list);
  CControlBar::OnDestroy();
}

void CToolBar::SetSizes(const CSize& button, const CSize& image) {
  // The stored sizes follow the control's in every case: the layout measures with
  // them and must agree with where the control puts its buttons.
  const CSize buttonSize(button), imageSize(image);
  m_ButtonSize.SetValue(buttonSize.GetWidth(), buttonSize.GetHeight());
  m_ImageSize.SetValue(imageSize.GetWidth(), imageSize.GetHeight());
  // Without a window the sizes wait in the fields until CreateEx sends them.
  if (!GetHandle()) return;
  SendMessageW(TB_SETBITMAPSIZE, 0, Pack(imageSize.GetWidth(), imageSize.GetHeight()));
  SendMessageW(TB_SETBUTTONSIZE, 0, Pack(buttonSize.GetWidth(), buttonSize.GetHeight()));
  Invalidate(true, static_cast<const CRect*>(nullptr));
}

// Centres the buttons by splitting the spare height between the borders. Height 31 without border
// bits and a button of 22 leave 9: 4 go to the bottom and 5 to the top.
void CToolBar::SetHeight(int height) {
  int inner = height;
  if (m_BarStyle & BarBorderTop) --inner;
  if (m_BarStyle & BarBorderBottom) --inner;
  const int button = m_ButtonSize.GetHeight();
  m_BottomBorder = (inner - button) / 2;
  m_TopBorder = inner - button - m_BottomBorder;
  if (m_TopBorder < 0) {
    char text[96];
    std::snprintf(text, sizeof(text), "Warning: gnx::CToolBar::SetHeight(%d) is smaller than button.\n", height);
    gnxsys::CString::DebugOutput(CString(text).GetBuffer());
    // The shortfall moves to the bottom border, which keeps the sum right. Height 20 with a button
    // of 22 gives -1 and -1 at first, then top 0 and bottom -2.
    m_BottomBorder += m_TopBorder;
    m_TopBorder = 0;
  }
  ::SetWindowPos(GetHandle(), 0, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  Invalidate(true, static_cast<const CRect*>(nullptr));
}

// --- resources and images ---

bool CToolBar::LoadToolBar(uint32_t number, HMODULE module) {
  return LoadToolBar(MAKEINTRESOURCEW(number), module);
}

bool CToolBar::LoadToolBar(const char16_t* name, HMODULE module) {
  const HRSRC found = ::FindResourceW(module, name, RT_TOOLBAR);
  if (!found) return false;
  const auto* data = static_cast<const uint8_t*>(::LockResource(::LoadResource(module, found)));
  if (!data) return false;
  const DWORD size = ::SizeofResource(module, found);
  // Builds each 16-bit word from two bytes, low byte first, so the data needs no alignment: bytes
  // 0x10 and 0x00 give 16.
  const auto word = [data](size_t i) { return static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)); };
  // The resource may come from any catalogued library: it must hold every id it counts.
  if (size < 8) return false;
  // Word 0 is passed over. Width, height and count follow, and the ids start at word 4.
  const uint16_t width = word(1), height = word(2), count = word(3);
  // Eight bytes of header and two for each id: a count of 3 needs at least 14 bytes.
  if (size < 8u + 2u * count) return false;
  std::vector<uint32_t> ids(count);
  for (uint16_t i = 0; i < count; ++i) ids[i] = word(4 + i);
  // An id of 0 becomes a separator in SetButtons. The buttons come first, then the sizes, then the
  // bitmap, because AddReplaceBitmap divides the bitmap's width by the image width set here.
  if (!SetButtons(ids.data(), count)) return false;
  // A button is 7 pixels larger than its image each way, as in the constructor's defaults: 16 by
  // 15 goes with 23 by 22.
  SetSizes(CSize(width + 7, height + 7), CSize(width, height));
  return LoadBitmapW(name, 0);
}

bool CToolBar::LoadBitmapW(const char16_t* name, HMODULE) {
  // The caller's module is not used; the resource is looked up by name and type among the modules
  // that FindResourceModule knows.
  const HMODULE module = FindResourceModule(name, RT_BITMAP);
  const HRSRC found = ::FindResourceW(module, name, RT_BITMAP);
  if (!found) return false;
  const HBITMAP bitmap = ::LoadBitmapW(module, name);
  if (!bitmap) return false;
  // A command bar that was given a bitmap appends the new images to its list.
  const auto list = static_cast<HIMAGELIST>(SendMessageW(TB_GETIMAGELIST));
  // The link shares one image list among the bars, so a later bitmap is appended. Replacing would
  // take away the images of the buttons added before.
  if (m_CommandBarLink && m_CommandBarLink->m_BitmapAdded && list) {
    // The list copies the image, so the bitmap can be deleted whether or not this worked.
    const bool added = ImageList_Add(list, bitmap, 0) >= 0;
    ::DeleteObject(bitmap);
    return added;
  }
  // On success the bar keeps the bitmap in m_ImageBitmap and deletes it later. Only on failure is
  // it still this method's to delete.
  if (!AddReplaceBitmap(bitmap)) {
    ::DeleteObject(bitmap);
    return false;
  }
  // From now on LoadBitmapW takes the appending path for this command bar.
  if (m_CommandBarLink) m_CommandBarLink->m_BitmapAdded = true;
  m_ImageModule = module;
  m_ImageResource = found;
  return true;
}

// The bitmap no longer comes from a resource, so the remembered source is cleared. When the result
// is true the bar owns the handle, and the caller must not delete it.
bool CToolBar::SetBitmap(HBITMAP bitmap) {
  m_ImageModule = 0;
  m_ImageResource = 0;
  return AddReplaceBitmap(bitmap);
}

bool CToolBar::AddReplaceBitmap(HBITMAP bitmap) {
  BITMAP info{};
  if (!::GetObjectW(bitmap, sizeof(info), &info)) return false;
  // An image width of 0 (SetSizes allows it) would count no images: refused.
  const int imageWidth = m_ImageSize.GetWidth();
  if (imageWidth <= 0) return false;
  // The bitmap is a strip of images side by side: 160 pixels at an image width of 16 make 10.
  const int images = info.bmWidth / imageWidth;
  bool done = false;
  if (m_ImageBitmap) {
    // The zero instance fields tell the control that the ids are bitmap handles and not resource
    // numbers.
    TBREPLACEBITMAP replace{0, m_ImageBitmap, 0, bitmap, images};
    done = SendMessageW(TB_REPLACEBITMAP, 0, reinterpret_cast<LPARAM>(&replace)) != 0;
  } else {
    TBADDBITMAP add{0, bitmap};
    // The control returns the index of the first new image. It must be 0, because SetButtons
    // numbers the images of a separate bar from 0.
    done = SendMessageW(TB_ADDBITMAP, static_cast<WPARAM>(images), reinterpret_cast<LPARAM>(&add)) == 0;
  }
  if (!done) return false;
  // The former bitmap goes only after the control has switched to the new one. When the same
  // handle is passed again it must survive.
  if (m_ImageBitmap && m_ImageBitmap != bitmap) ::DeleteObject(m_ImageBitmap);
  m_ImageBitmap = bitmap;
  return true;
}

// Adds one picture and returns its index in the image list, or -1. The first picture sets the
// list's image size, and later ones are stretched to fit it.
int CToolBar::AppendBitmap(CBitmap* bitmap) {
  if (!GetHandle() || !bitmap) return -1;
  int width = bitmap->GetWidth(), height = bitmap->GetHeight();
  auto list = static_cast<HIMAGELIST>(SendMessageW(TB_GETIMAGELIST));
  CPtr<CBitmap> stretched;
  CBitmap* picture = bitmap;
  if (list) {
    int w = 0, h = 0;
    ImageList_GetIconSize(list, &w, &h);
    if (w != width || h != height) {
      stretched = bitmap->Stretch(w, h);
      // If the stretching fails, the original picture is used as it is.
      if (stretched) picture = stretched.Get();
    }
  } else {
    list = ImageList_Create(width, height, ILC_MASK | ILC_COLOR32, 0, 4);
  }
  // The mask colour is asked of the original bitmap even when the stretched copy is added.
  const int index = list ? ImageList_AddMasked(list, picture->GetHandle(), bitmap->GetBitmapMaskColor()) : -1;
  if (stretched) stretched.Remove();
  if (index < 0) return -1;
  // Needed for a list made just now; for an existing one it sets the same handle again.
  SendMessageW(TB_SETIMAGELIST, 0, static_cast<LPARAM>(list));
  return index;
}

bool CToolBar::SetBitmap(CBitmap* bitmap, int index) {
  if (index < 0 || index >= GetCount() || !bitmap) return false;
  const auto list = static_cast<HIMAGELIST>(SendMessageW(TB_GETIMAGELIST));
  if (!list) return false;
  int w = 0, h = 0;
  ImageList_GetIconSize(list, &w, &h);
  // ImageList_ReplaceIcon wants an icon, so the picture passes through a list of one image, which
  // also turns the mask colour into transparency.
  const HIMAGELIST single = ImageList_Create(w, h, ILC_MASK | ILC_COLOR32, 1, 1);
  CPtr<CBitmap> stretched;
  CBitmap* picture = bitmap;
  if (bitmap->GetWidth() != w || bitmap->GetHeight() != h) {
    stretched = bitmap->Stretch(w, h);
    if (stretched) picture = stretched.Get();
  }
  ImageList_AddMasked(single, picture->GetHandle(), bitmap->GetBitmapMaskColor());
  const HICON icon = ImageList_GetIcon(single, 0, ILD_TRANSPARENT);
  // The list copies the icon, which is why the icon and the helper list can be destroyed right
  // after.
  ImageList_ReplaceIcon(list, index, icon);
  ::DestroyIcon(icon);
  ImageList_Destroy(single);
  if (stretched) stretched.Remove();
  Invalidate(true, static_cast<const CRect*>(nullptr));
  return true;
}

// --- buttons ---

bool CToolBar::SetButtons(const uint32_t* ids, int count) {
  const int existing = static_cast<int>(SendMessageW(TB_BUTTONCOUNT));
  int image = 0;
  if (!m_CommandBarLink) {
    // Deletes index 0 each time, because the remaining buttons move down. A linked bar skips this
    // and keeps the buttons it has.
    for (int i = 0; i < existing; ++i) SendMessageW(TB_DELETEBUTTON, 0);
  } else if (const auto list = static_cast<HIMAGELIST>(SendMessageW(TB_GETIMAGELIST))) {
    // The new buttons' images will be appended to the shared list, so numbering starts after those
    // already there.
    image = ImageList_GetImageCount(list);
  }
  TBBUTTON record{};
  // No text yet; index 0 would name the first string in the control's pool.
  record.iString = -1;
  for (int i = 0; i < count; ++i) {
    record.fsState = TBSTATE_ENABLED;
    record.fsStyle = TBSTYLE_BUTTON;
    record.idCommand = 0;
    record.iBitmap = 0;
    if (ids) {
      record.idCommand = static_cast<int>(ids[i]);
      if (ids[i] == 0) {
        record.fsStyle = TBSTYLE_SEP;
        record.iBitmap = kSeparatorWidth;
      } else {
        record.iBitmap = image++;
      }
    }
    // Stops at the first refusal. Buttons added before it stay in the control, and m_ElementCount
    // keeps its former value.
    if (!SendMessageW(kAddButtons, 1, reinterpret_cast<LPARAM>(&record))) return false;
  }
  m_ElementCount = static_cast<int32_t>(SendMessageW(TB_BUTTONCOUNT));
  m_LayoutPending = true;
  return true;
}

int CToolBar::CommandToIndex(uint32_t id) { return static_cast<int>(SendMessageW(TB_COMMANDTOINDEX, id)); }

uint32_t CToolBar::GetItemID(int index) {
  TBBUTTON record{};
  ReadButton(index, &record);
  return static_cast<uint32_t>(record.idCommand);
}

// Turns the enabled bit round, so that in records read here a set bit means disabled and a state
// of 0 is an ordinary enabled button. WriteButton turns it back; a record from here must not be
// sent to the control directly.
void CToolBar::ReadButton(int index, TBBUTTON* record) {
  SendMessageW(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(record));
  record->fsState ^= TBSTATE_ENABLED;
}

// Replaces a button by deleting it and inserting the new record at the same index. The caller's
// record is changed on the way, with its reserved bytes cleared and the enabled bit turned round,
// so pass a copy if it is needed afterwards.
void CToolBar::WriteButton(int index, TBBUTTON* record) {
  TBBUTTON old{};
  SendMessageW(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&old));
  // Reserved bytes carry no meaning but would make the byte comparison below fail.
  std::memset(old.bReserved, 0, sizeof(old.bReserved));
  std::memset(record->bReserved, 0, sizeof(record->bReserved));
  record->fsState ^= TBSTATE_ENABLED;
  // Equal records end here, without any redraw. A layout that writes back every button relies on
  // this to avoid flicker.
  if (std::memcmp(&old, record, sizeof(TBBUTTON)) == 0) return;

  const uint32_t shown = GetStyle() & WS_VISIBLE;
  // The visible style is taken off so that the steps in between are not drawn; it comes back once
  // the button is in.
  ModifyStyle(shown, 0);
  SendMessageW(TB_DELETEBUTTON, static_cast<WPARAM>(index));
  // Setting the text rows makes the control lay its buttons out again.
  SendMessageW(WM_SETREDRAW, 0);
  const LRESULT rows = SendMessageW(TB_GETTEXTROWS);
  // One row more and then the old number again: 1 becomes 2 and then 1. Setting the same number
  // might change nothing, so the detour forces the new layout.
  SendMessageW(TB_SETMAXTEXTROWS, static_cast<WPARAM>(rows + 1));
  SendMessageW(TB_SETMAXTEXTROWS, static_cast<WPARAM>(rows));
  SendMessageW(WM_SETREDRAW, 1);
  SendMessageW(kInsertButton, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(record));
  ModifyStyle(0, shown);

  const bool oldSep = (old.fsStyle & TBSTYLE_SEP) != 0, newSep = (record->fsStyle & TBSTYLE_SEP) != 0;
  // A button that turns into a separator or back, or a separator of a new width, shifts its
  // neighbours and needs the whole bar redrawn. Otherwise the button's own rectangle is enough.
  if (oldSep != newSep || (oldSep && old.iBitmap != record->iBitmap)) {
    Invalidate(true, static_cast<const CRect*>(nullptr));
  } else {
    RECT r{};
    if (SendMessageW(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
      ::InvalidateRect(GetHandle(), &r, TRUE);
  }
}

uint32_t CToolBar::GetButtonStyle(int index) {
  TBBUTTON record{};
  ReadButton(index, &record);
  return StyleWord(record);
}

void CToolBar::SetButtonStyle(int index, uint32_t style) {
  TBBUTTON record{};
  ReadButton(index, &record);
  // The mask leaves the bits a record can hold, so stray bits in the caller's word do not count as
  // a change.
  if (StyleWord(record) == (style & 0x00FF00FF)) return;
  SetStyleWord(record, style);
  WriteButton(index, &record);
  // The new state may hide a button or wrap a row, so the positions are worked out again at the
  // next paint or GetItemRect.
  m_LayoutPending = true;
}

void CToolBar::GetButtonInfo(int index, uint32_t& id, uint32_t& style, int& image) {
  TBBUTTON record{};
  ReadButton(index, &record);
  id = static_cast<uint32_t>(record.idCommand);
  style = StyleWord(record);
  image = record.iBitmap;
}

void CToolBar::SetButtonInfo(int index, uint32_t id, uint32_t style, int image) {
  TBBUTTON record{};
  ReadButton(index, &record);
  // Starting from a full copy keeps the text index and the data field, so the comparison below
  // sees just the three values set here.
  TBBUTTON changed = record;
  changed.idCommand = static_cast<int>(id);
  SetStyleWord(changed, style);
  changed.iBitmap = image;
  if (std::memcmp(&changed, &record, sizeof(TBBUTTON)) == 0) return;
  WriteButton(index, &changed);
  m_LayoutPending = true;
}

// --- texts ---

bool CToolBar::SetButtonText(int index, const char16_t* text) {
  const CString key(text ? text : u"");
  int32_t stringIndex = -1;
  // A text given before is found in the map and its index used again. The control's pool only
  // grows, so adding it a second time would waste an entry.
  if (m_TextMap && m_TextMap->IsExist(key)) {
    stringIndex = static_cast<int32_t>(static_cast<CInteger*>(m_TextMap->DoGetInstance(key))->GetValue());
  } else {
    if (!m_TextMap) m_TextMap = new CAnyDictionary;
    // The control takes a run of texts ended by an empty one.
    std::u16string run(key.GetBuffer(), key.GetLength());
    // One terminator ends the text and the second is the empty text that ends the run. Without it
    // the control would read past the buffer.
    run.push_back(u'\0');
    run.push_back(u'\0');
    stringIndex = static_cast<int32_t>(SendMessageW(TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(run.data())));
    if (stringIndex == -1) return false;
    // Stored only after the control accepted the text, so the map holds no index of -1.
    m_TextMap->DoAppend(key, new CInteger(stringIndex));
  }
  TBBUTTON record{};
  ReadButton(index, &record);
  record.iString = stringIndex;
  // The text index is part of the button record, so the button is replaced like any other change.
  WriteButton(index, &record);
  return true;
}

void CToolBar::GetButtonText(int index, CString& text) {
  text = CString();
  if (!m_TextMap) return;
  TBBUTTON record{};
  ReadButton(index, &record);
  CAnyDomain::TIterator it;
  // The map leads from text to index, so the way back is a search through its values. A button
  // without text has index -1, which matches none of them, and the result stays empty.
  for (CAnyObject* value = m_TextMap->DoFindFirst(it); value; value = m_TextMap->DoFindNext(it)) {
    if (static_cast<CInteger*>(value)->GetValue() == record.iString) {
      text = m_TextMap->DoGetKey(value);
      return;
    }
  }
}

CString CToolBar::GetButtonText(int index) {
  CString text;
  GetButtonText(index, text);
  return text;
}

// --- layout ---

namespace {

bool IsSeparator(const TBBUTTON& b) { return (b.fsStyle & TBSTYLE_SEP) != 0; }
bool IsHidden(const TBBUTTON& b) { return (b.fsState & TBSTATE_HIDDEN) != 0; }
bool Wraps(const TBBUTTON& b) { return (b.fsState & TBSTATE_WRAP) != 0; }
// A separator standing for a child control placed on the bar.
bool IsControlSeparator(const TBBUTTON& b) { return IsSeparator(b) && b.idCommand != 0; }
// The data field holds the child's window handle. It is checked with IsWindow because the child
// may be gone while its separator remains.
bool IsLiveControlSeparator(const TBBUTTON& b) {
  return IsControlSeparator(b) && b.dwData != 0 && ::IsWindow(static_cast<HWND>(b.dwData));
}

}  // namespace

// Walks the records and returns the extent they fill, taking the row breaks as given. Three
// buttons of 23 by 22 with a break after the second give 46 by 44.
CSize CToolBar::MeasureButtons(const TBBUTTON* records, int count) {
  const int w = m_ButtonSize.GetWidth(), h = m_ButtonSize.GetHeight();
  int cx = 0, cy = 0, x = 0, y = 0;
  for (int i = 0; i < count; ++i) {
    const TBBUTTON& b = records[i];
    // A hidden button takes no room, and a break marked on it is passed over too.
    if (IsHidden(b)) continue;
    if (IsSeparator(b)) {
      if (Wraps(b)) {
        // On a separator that ends a row, the width value serves as a vertical gap below the row.
        cy = std::max(cy, y + h + b.iBitmap);
      } else {
        cx = std::max(cx, x + b.iBitmap);
      }
      // A child control makes its row count as a full one, even with no button beside it.
      if (IsLiveControlSeparator(b)) cy = std::max(cy, y + h);
      x += b.iBitmap;
    } else {
      cx = std::max(cx, x + w);
      cy = std::max(cy, y + h);
      x += w;
    }
    if (Wraps(b)) {
      x = 0;
      // The next row starts below this one, and below the gap if a separator ended the row.
      y += h + (IsSeparator(b) ? b.iBitmap : 0);
    }
  }
  return CSize(cx, cy);
}

// Sets the wrap bit on the last record of each row for the given width and returns the number of
// rows. Four buttons of 23 at width 50: two fit with 46, the third overflows, the second gets the
// bit, and the result is 2.
int CToolBar::WrapButtons(TBBUTTON* records, int count, int width) {
  const int w = m_ButtonSize.GetWidth();
  int rows = 0, x = 0;
  for (int i = 0; i < count; ++i) {
    // Breaks of an earlier run are cleared on the way, so the same records can be wrapped again
    // and again at different widths.
    records[i].fsState &= static_cast<BYTE>(~TBSTATE_WRAP);
    if (IsHidden(records[i])) continue;
    const int dx = IsSeparator(records[i]) ? records[i].iBitmap : w;
    if (x + dx <= width) {
      x += dx;
      continue;
    }
    // Break at the last plain separator of the row, else before the overflowing button.
    int at = -1;
    // The search goes back to the previous break at the furthest; beyond it lies a finished row.
    for (int j = i; j >= 0 && !Wraps(records[j]); --j) {
      if (!IsHidden(records[j]) && IsSeparator(records[j]) && records[j].idCommand == 0) {
        at = j;
        break;
      }
    }
    if (at < 0) {
      // A separator that stands for a child control is not chosen as a break here either.
      for (int j = i - 1; j >= 0 && !Wraps(records[j]); --j) {
        if (!IsHidden(records[j]) && !IsControlSeparator(records[j])) {
          at = j;
          break;
        }
      }
    }
    // The row has nothing to break at, as with a single button wider than the bar. It runs over
    // the width instead of looping for ever.
    if (at < 0) {
      x += dx;
      continue;
    }
    records[at].fsState |= TBSTATE_WRAP;
    ++rows;
    x = 0;
    // The walk resumes after the break, so the records between it and the overflowing button are
    // measured again in the new row.
    i = at;
  }
  return rows + 1;
}

// Leaves the best row breaks for a length in the records. In the horizontal case the length is a
// width, and the narrowest width with the same number of rows is wanted; in the vertical case it
// is a height to be met as closely as the rows allow.
void CToolBar::FitButtons(TBBUTTON* records, int count, int length, bool vertical) {
  if (!vertical) {
    // Five buttons of 23 at length 100 need two rows, four and one. The search below finds 69 as
    // the narrowest width for two rows, three and two, since 68 would need three.
    const int target = WrapButtons(records, count, length);
    int low = 0, high = length;
    // If even width 0 gives the same number of rows, there is nothing to narrow down.
    if (WrapButtons(records, count, low) != target) {
      while (low < high) {
        const int mid = (low + high) / 2;
        if (WrapButtons(records, count, mid) == target) {
          high = mid;
        } else {
          // Low and high are neighbours now. The last trial was at low and left its breaks in the
          // records, so the wrap is done again at high, the width known to fit.
          if (low == mid) {
            WrapButtons(records, count, high);
            break;
          }
          low = mid;
        }
      }
    }
    const CSize size = MeasureButtons(records, count);
    WrapButtons(records, count, size.GetWidth());
    return;
  }
  struct TExtent {
    int cx, cy;
    bool operator==(const TExtent&) const = default;
  };
  const auto measure = [&] {
    const CSize size = MeasureButtons(records, count);
    return TExtent{size.GetWidth(), size.GetHeight()};
  };
  // Width 0 gives the narrowest and tallest arrangement, and 32767 the widest and flattest. The
  // search halves the span between them.
  WrapButtons(records, count, 0);
  TExtent least = measure();
  WrapButtons(records, count, 32767);
  TExtent most = measure();
  while (least.cx < most.cx) {
    WrapButtons(records, count, (least.cx + most.cx) / 2);
    const TExtent mid = measure();
    // Too tall for the length, so the bar has to become wider and the lower end moves up.
    if (length < mid.cy) {
      // The trial gives the same extent as the lower end, so no further step would help. The wide
      // arrangement is taken.
      if (mid == least) {
        WrapButtons(records, count, most.cx);
        break;
      }
      least = mid;
    } else if (length > mid.cy) {
      // The mirror case: the trial equals the wide end, and the narrow arrangement is taken.
      if (mid == most) {
        WrapButtons(records, count, least.cx);
        break;
      }
      most = mid;
    } else {
      // An exact match; the records already carry its breaks.
      break;
    }
  }
}

// Works on copies of the button records and returns the size of the whole bar, borders included.
// Only with LayoutCommit are the breaks written to the control and the child controls moved, so
// the other modes can be used to ask for a size.
CSize CToolBar::ComputeLayout(uint32_t mode, int length) {
  const int count = static_cast<int>(SendMessageW(TB_BUTTONCOUNT));
  std::vector<TBBUTTON> records(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) ReadButton(i, &records[static_cast<size_t>(i)]);
  const bool horz = (mode & LayoutHorz) != 0;
  // A bar of fixed size keeps the breaks its buttons have now.
  if (count > 0 && !(m_BarStyle & BarSizeFixed)) {
    const bool dynamic = (m_BarStyle & BarSizeDynamic) != 0;
    const auto mru = static_cast<int>(m_MRUWidth);
    if (dynamic && (mode & LayoutMRUWidth)) {
      // The modes are tried in this order: the width last used, then one long row for horizontal
      // docking, then one column for vertical docking.
      FitButtons(records.data(), count, mru, false);
    } else if (dynamic && (mode & LayoutHorzDock)) {
      FitButtons(records.data(), count, 32767, false);
    } else if (dynamic && (mode & LayoutVertDock)) {
      FitButtons(records.data(), count, 0, false);
    } else if (dynamic && length != -1) {
      CRect inside(0, 0, 0, 0);
      CalcInsideRect(inside, horz);
      const bool vertical = (mode & LayoutLengthY) != 0;
      // The length is an outer size. CalcInsideRect gives an empty rectangle negative sizes, so
      // the sum takes the borders off: 200 + (-6) leaves 194 for the buttons.
      FitButtons(records.data(), count, length + (vertical ? inside.GetHeight() : inside.GetWidth()), vertical);
    } else if (!dynamic || !(m_BarStyle & BarFloating)) {
      FitButtons(records.data(), count, horz ? 32767 : 0, false);
    } else {
      FitButtons(records.data(), count, mru, false);
    }
  }
  CSize size = MeasureButtons(records.data(), count);

  if (mode & LayoutCommit) {
    const bool pending = m_LayoutPending;
    // GetItemRect starts a layout while one is pending, which would lead back into this method.
    // The flag is off during the commit and gets its old value afterwards.
    m_LayoutPending = false;
    // Where the controls' separators were, so the controls keep their offsets.
    std::vector<RECT> before(static_cast<size_t>(count), RECT{0, 0, 0, 0});
    for (int i = 0; i < count; ++i) {
      if (!IsControlSeparator(records[static_cast<size_t>(i)])) continue;
      CRect r;
      GetItemRect(i, &r);
      CRect screen(r);
      ClientToScreen(&screen);
      // Screen coordinates, taken before any button is written; afterwards the old places could
      // not be asked for.
      before[static_cast<size_t>(i)] = RECT{screen.GetMinX(), screen.GetMinY(), screen.GetMaxX(), screen.GetMaxY()};
    }
    if ((m_BarStyle & BarFloating) && (m_BarStyle & BarSizeDynamic))
      m_MRUWidth = static_cast<uint32_t>(size.GetWidth());
    for (int i = 0; i < count; ++i) {
      // WriteButton changes the record it gets, and the loop below still reads these.
      TBBUTTON copy = records[static_cast<size_t>(i)];
      WriteButton(i, &copy);
    }
    for (int i = 0; i < count; ++i) {
      const TBBUTTON& b = records[static_cast<size_t>(i)];
      if (!IsControlSeparator(b)) continue;
      const HWND child = ::GetDlgItem(GetHandle(), b.idCommand);
      // A separator may have an id without a child window to go with it.
      if (!child) continue;
      CRect r;
      GetItemRect(i, &r);
      CRect now(r);
      ClientToScreen(&now);
      RECT place{};
      ::GetWindowRect(child, &place);
      // The child keeps its distance from its separator. Child at 105, separator moved from 100 to
      // 150: the child goes to 155. SetWindowPos wants this in the bar's client coordinates, hence
      // the conversion.
      POINT to{now.GetMinX() + (place.left - before[static_cast<size_t>(i)].left),
               now.GetMinY() + (place.top - before[static_cast<size_t>(i)].top)};
      ::ScreenToClient(GetHandle(), &to);
      ::SetWindowPos(child, 0, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_LayoutPending = pending;
  }

  CRect inside(0, 0, 0, 0);
  CalcInsideRect(inside, horz);
  // The inside sizes are negative, so subtracting them adds the borders: 69 - (-6) = 75.
  size.SetValue(size.GetWidth() - inside.GetWidth(), size.GetHeight() - inside.GetHeight());
  const CSize least = CControlBar::CalcFixedLayout((mode & LayoutStretch) != 0, horz);
  // The base class gives the least size, such as the width of a stretched bar.
  size.SetValue(std::max(size.GetWidth(), least.GetWidth()), std::max(size.GetHeight(), least.GetHeight()));
  return size;
}

CSize CToolBar::CalcFixedLayout(bool stretch, bool horz) {
  return ComputeLayout((stretch ? LayoutStretch : 0) | (horz ? LayoutHorz : 0), -1);
}

CSize CToolBar::CalcDynamicLayout(int length, uint32_t mode) {
  // A mere question for a docked size needs no length, so it goes to the fixed layout with the
  // orientation taken from the docking flag.
  if (length == -1 && !(mode & (LayoutMRUWidth | LayoutCommit)) && (mode & (LayoutHorzDock | LayoutVertDock)))
    return CalcFixedLayout((mode & LayoutStretch) != 0, (mode & LayoutHorzDock) != 0);
  return ComputeLayout(mode, length);
}

// Commits the layout that fits the bar's present state: the last width when it floats and can be
// resized, one row when horizontal, otherwise one column. The size returned is of no interest
// here.
void CToolBar::Layout() {
  m_LayoutPending = false;
  if ((m_BarStyle & BarFloating) && (m_BarStyle & BarSizeDynamic)) {
    // The length is 0 and not -1, so CalcDynamicLayout goes straight to ComputeLayout, where the
    // flags decide and the length is not looked at.
    CalcDynamicLayout(0, LayoutHorz | LayoutMRUWidth | LayoutCommit);
  } else if (m_BarStyle & BarOrientHorz) {
    CalcDynamicLayout(0, LayoutHorz | LayoutHorzDock | LayoutCommit);
  } else {
    CalcDynamicLayout(0, LayoutVertDock | LayoutCommit);
  }
}

void CToolBar::GetItemRect(int index, CRect* rect) {
  // A pending layout would make the control report places that are about to change.
  if (m_LayoutPending) Layout();
  RECT r{0, 0, 0, 0};
  // The control refuses a hidden button or a wrong index; the caller then gets an empty rectangle.
  if (!SendMessageW(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r))) r = RECT{0, 0, 0, 0};
  rect->SetValue(TLongRect(r.left, r.top, r.right, r.bottom));
}

void CToolBar::OnBarStyleChange(uint32_t oldStyle, uint32_t newStyle) {
  if (GetHandle() && ((oldStyle ^ newStyle) & BarBorderAny))
    ::SetWindowPos(GetHandle(), 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // The style decides how rows are broken, so any change of it calls for a new layout, with or
  // without a window.
  m_LayoutPending = true;
}

// --- painting ---

void CToolBar::OnPaint() {
  // The layout comes before the default painting, so that the buttons are drawn where they belong.
  if (m_LayoutPending) Layout();
  Default();
}

bool CToolBar::OnEraseBkgnd(CCanvas* canvas) {
  // With the system's button colour the ordinary erasing will do; another colour is filled in
  // here, and true tells the system that the background is done.
  if (m_BackgroundColor == ::GetSysColor(COLOR_BTNFACE)) return CWindow::OnEraseBkgnd(canvas);
  CRect client;
  GetClientRect(&client);
  FillSolidRect(canvas, &client, m_BackgroundColor);
  return true;
}

// --- state ---

bool CToolBar::SaveState(CStream* stream) {
  if (!CControlBar::SaveState(stream)) return false;
  WriteToolBarState(stream);
  return true;
}

void CToolBar::WriteToolBarState(CStream* stream) {
  RECT screen{};
  ::GetWindowRect(GetHandle(), &screen);
  // A bar without a parent saves its screen rectangle in both places.
  RECT inParent = screen;
  const HWND parent = ::GetParent(GetHandle());
  if (parent && ::IsWindow(parent)) {
    POINT a{screen.left, screen.top}, b{screen.right, screen.bottom};
    ::ScreenToClient(parent, &a);
    ::ScreenToClient(parent, &b);
    inParent = RECT{a.x, a.y, b.x, b.y};
  }
  m_SavedWindowRect[0] = screen.left;
  m_SavedWindowRect[1] = screen.top;
  m_SavedWindowRect[2] = screen.right;
  m_SavedWindowRect[3] = screen.bottom;
  m_SavedParentRect[0] = inParent.left;
  m_SavedParentRect[1] = inParent.top;
  m_SavedParentRect[2] = inParent.right;
  m_SavedParentRect[3] = inParent.bottom;
  // Without a dock bar the id from the constructor or from an earlier state stays.
  if (auto* dockBar = static_cast<CWindow*>(m_DockBar.DoGetInstance())) m_SavedDockBarID = dockBar->GetID();
  m_SavedFloating = IsFloating();
  // After a LoadState the floating and docking values from the stream are kept and written out
  // again; otherwise they are taken from the bar as it is now.
  if (!m_StateLoaded) {
    CControlBarInfo info;
    GetBarInfo(&info);
    m_FloatStyle = info.m_MRUFloatStyle;
    m_FloatPoint.SetValue(info.m_MRUFloatPos.GetX(), info.m_MRUFloatPos.GetY());
    m_DockRect.SetValue(info.m_MRUDockPos);
  }
  // Order and widths must match LoadState exactly. They add up to 1 + 16 + 32 + 4 + 1 + 4 + 12 =
  // 70 bytes, which is kToolBarStateSize.
  stream->WriteU8(m_LayoutPending ? 1 : 0);
  stream->WriteI32(m_ImageSize.GetWidth());
  stream->WriteI32(m_ImageSize.GetHeight());
  stream->WriteI32(m_ButtonSize.GetWidth());
  stream->WriteI32(m_ButtonSize.GetHeight());
  for (const int32_t v : m_SavedWindowRect) stream->WriteI32(v);
  for (const int32_t v : m_SavedParentRect) stream->WriteI32(v);
  stream->WriteI32(m_SavedDockBarID);
  stream->WriteU8(m_SavedFloating ? 1 : 0);
  stream->WriteU32(m_FloatStyle);
  // Coordinates are cut to 16 bits. LoadState casts them back to TCoord.
  stream->WriteU16(static_cast<uint16_t>(m_FloatPoint.GetX()));
  stream->WriteU16(static_cast<uint16_t>(m_FloatPoint.GetY()));
  stream->WriteU16(static_cast<uint16_t>(m_DockRect.GetMinX()));
  stream->WriteU16(static_cast<uint16_t>(m_DockRect.GetMinY()));
  stream->WriteU16(static_cast<uint16_t>(m_DockRect.GetMaxX()));
  stream->WriteU16(static_cast<uint16_t>(m_DockRect.GetMaxY()));
}

bool CToolBar::LoadState(CStream* stream) {
  // Both parts must be there before either is read, so a short stream changes nothing.
  if (stream->GetRemaining() < kBarStateSize + kToolBarStateSize) return false;
  // The control bar's part comes first in the stream, as SaveState wrote it.
  if (!CControlBar::LoadState(stream)) return false;
  // Tells WriteToolBarState not to replace the loaded floating and docking values.
  m_StateLoaded = true;
  uint8_t pending = 0, floating = 0;
  int32_t imageW = 0, imageH = 0, buttonW = 0, buttonH = 0;
  uint16_t p[2] = {0, 0}, r[4] = {0, 0, 0, 0};
  stream->ReadU8(pending);
  stream->ReadI32(imageW);
  stream->ReadI32(imageH);
  stream->ReadI32(buttonW);
  stream->ReadI32(buttonH);
  for (int32_t& v : m_SavedWindowRect) stream->ReadI32(v);
  for (int32_t& v : m_SavedParentRect) stream->ReadI32(v);
  stream->ReadI32(m_SavedDockBarID);
  stream->ReadU8(floating);
  stream->ReadU32(m_FloatStyle);
  for (uint16_t& v : p) stream->ReadU16(v);
  for (uint16_t& v : r) stream->ReadU16(v);
  m_LayoutPending = pending != 0;
  // Only the fields change here; nothing is sent to the control.
  m_ImageSize.SetValue(imageW, imageH);
  m_ButtonSize.SetValue(buttonW, buttonH);
  m_SavedFloating = floating != 0;
  m_FloatPoint.SetValue(static_cast<TCoord>(p[0]), static_cast<TCoord>(p[1]));
  m_DockRect.SetValue(static_cast<TCoord>(r[0]), static_cast<TCoord>(r[1]), static_cast<TCoord>(r[2]),
                      static_cast<TCoord>(r[3]), false);
  return true;
}

// --- idle update ---

void CToolBar::OnUpdateCmdUI(CWindow* target, bool disableIfNoHandler) {
  CToolCmdUI ui;
  ui.m_Other = this;
  // The count is taken once, and index and id are set anew for each button on the one shared
  // object.
  ui.m_IndexMax = static_cast<uint32_t>(SendMessageW(TB_BUTTONCOUNT));
  for (uint32_t index = 0; index < ui.m_IndexMax; ++index) {
    TBBUTTON record{};
    ReadButton(static_cast<int>(index), &record);
    ui.m_Index = index;
    ui.m_ID = static_cast<uint32_t>(record.idCommand);
    // Separators have no command to update, not even those that stand for a child control.
    if (record.fsStyle & TBSTYLE_SEP) continue;
    // The bar's own maps first: a reflected update, then an update of the id. The
    // window core's lookup, not an override of it.
    if (CWindow::OnCmdMsg(0, static_cast<int32_t>(0xBD1100FF), &ui, nullptr)) continue;
    if (CWindow::OnCmdMsg(ui.m_ID, -1, &ui, nullptr)) continue;
    if (m_CommandBarLink) {
      const uint32_t id = ui.m_ID;
      // On a bar linked to a command bar, these ids and drop-down buttons end here when the bar's
      // own maps do not handle them. The target is not asked, so they are not disabled for lack of
      // a handler.
      if (id == 83 || id == 16 || id == 10 || id == 11 || (record.fsStyle & TBSTYLE_DROPDOWN)) continue;
    }
    ui.DoUpdate(target, disableIfNoHandler ? 1 : 0);
  }
}

// --- custom drawing ---

namespace {

constexpr int32_t kCheckedBrushColour = 0xD6BEB5;
constexpr int32_t kCheckedPenColour = 0xB46446;
constexpr uint16_t kArrowBitmap = 256;

// Reads the record straight from the given control, which need not be this bar. The enabled bit is
// not turned round, but just the style is looked at.
bool HasDropDownStyle(HWND control, int index) {
  TBBUTTON record{};
  if (index < 0 || !::SendMessageW(control, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&record)))
    return false;
  return (record.fsStyle & TBSTYLE_DROPDOWN) != 0;
}

// The platform's pen-and-brush rectangle (left, top, right, bottom): its border on the
// first and the last-but-one rows and columns.
void Frame(CCanvas* canvas, int left, int top, int right, int bottom) {
  canvas->Rectangle(left, top, right - 1, bottom - 1);
}

}  // namespace

void CToolBar::DrawDropDown(CCanvas* canvas, const RECT& item, bool checked) {
  const int buttonWidth = LOWORD(SendMessageW(TB_GETBUTTONSIZE));
  // The arrow part starts 2 pixels after an ordinary button's width: left 10 and width 23 give 35.
  const int arrowLeft = static_cast<int>(item.left) + buttonWidth + 2;
  if (checked) {
    // Two frames, one round the button and one round its arrow, so both parts show as pressed.
    Frame(canvas, item.left, item.top, arrowLeft, item.bottom - 1);
    Frame(canvas, arrowLeft, item.top, item.right - 1, item.bottom - 1);
  }
  const HBITMAP arrow = ::LoadBitmapW(0, MAKEINTRESOURCEW(kArrowBitmap));
  if (!arrow) return;
  CBitmap picture;
  picture.AttachHandle(static_cast<uint32_t>(arrow));
  const int w = picture.GetWidth(), h = picture.GetHeight();
  // Centres the arrow in what is left of the item: with 35 to 50 and an arrow 5 wide, x is 35 +
  // (15 - 5) / 2 = 40.
  const int x = arrowLeft + (static_cast<int>(item.right) - arrowLeft - w) / 2;
  const int y = static_cast<int>(item.top) + (static_cast<int>(item.bottom - item.top) - h) / 2;
  picture.Transparent(canvas, x, y, w, h, 0, 0, w, h, picture.GetBitmapMaskColor());
  // The handle is taken out of the wrapper first, so that the deletion below is the only one.
  picture.DetachHandle();
  ::DeleteObject(arrow);
}

// Answers the control's custom-draw notification. The first stage asks for a call per item; at the
// item stage the frame is drawn, the callback draws the picture, and the control is told to skip
// its own drawing.
void CToolBar::CustomDrawButtons(NMHDR* header, LRESULT* result, HWND normalStyleSource,
                                 const std::function<void(CCanvas*, const NMCUSTOMDRAW&)>& picture) {
  const auto& draw = *reinterpret_cast<const NMCUSTOMDRAW*>(header);
  *result = CDRF_DODEFAULT;
  if (draw.dwDrawStage == CDDS_PREPAINT) {
    *result = CDRF_NOTIFYITEMDRAW;
    return;
  }
  if (draw.dwDrawStage != CDDS_ITEMPREPAINT) return;
  // Without images there is nothing for this code to draw, so the control's default stays in
  // force.
  if (!SendMessageW(TB_GETIMAGELIST)) return;
  // A button held down (the stylus on it, a mode button's tap) is drawn as a checked
  // one, its picture where it always is: the control's own drawing would centre it
  // and sink it a pixel, below the line of the bar's other pictures.
  const UINT state = draw.uItemState & ~CDIS_SELECTED;
  // Other state bits, for example a disabled item, are left to the control's own drawing.
  if (state != 0 && state != CDIS_CHECKED) return;
  // Tested on the full state, so a held button counts as down although the selected bit was masked
  // out above.
  const bool down = draw.uItemState != 0;
  CCanvas canvas;
  canvas.AttachToDevice(static_cast<uint32_t>(draw.hdc), false, false, false);
  canvas.GetBrush()->SetType(CBrush::kSolid);
  canvas.GetBrush()->SetColor(kCheckedBrushColour);
  canvas.GetPen()->SetType(CPen::kSolid);
  canvas.GetPen()->SetColor(kCheckedPenColour);
  const int index = CommandIndexOfButton(static_cast<uint32_t>(draw.dwItemSpec));
  if (!down) {
    // An item at rest takes its drop-down style from the window the caller names, a pressed one
    // from this bar.
    if (HasDropDownStyle(normalStyleSource, index)) DrawDropDown(&canvas, draw.rc, false);
  } else if (HasDropDownStyle(GetHandle(), index)) {
    DrawDropDown(&canvas, draw.rc, true);
  } else {
    Frame(&canvas, draw.rc.left, draw.rc.top, draw.rc.right - 1, draw.rc.bottom - 1);
  }
  picture(&canvas, draw);
  // The device context belongs to the control and is only borrowed, so the canvas lets go of it
  // before returning.
  canvas.Release(false);
  *result = CDRF_SKIPDEFAULT;
}

void CToolBar::OnImageCustomDraw(NMHDR* header, LRESULT* result) {
  // Passes this bar itself as the source of the drop-down style and draws the pictures from its
  // image list.
  CustomDrawButtons(header, result, GetHandle(), [this](CCanvas* canvas, const NMCUSTOMDRAW& draw) {
    const auto list = static_cast<HIMAGELIST>(SendMessageW(TB_GETIMAGELIST));
    const int index = static_cast<int>(SendMessageW(TB_COMMANDTOINDEX, draw.dwItemSpec));
    TBBUTTON record{};
    // When the list or the button record cannot be had, no picture is drawn, but the frame from
    // CustomDrawButtons stays.
    if (!list || index < 0 || !SendMessageW(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&record)))
      return;
    // The fixed offset of 4 pixels applies to pressed and resting buttons alike, so the picture
    // does not move when a button is tapped.
    ImageList_Draw(list, record.iBitmap, static_cast<HDC>(canvas->GetDevice()), draw.rc.left + 4, draw.rc.top + 4,
                   ILD_TRANSPARENT);
  });
}

}  // namespace gnx
