// The button wrappers: check states, labels and creation.
#include "gnxforms/button.h"

#include "gnxgraphics/canvas.h"
#include "gnxgraphics/rect.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/object.h"
#include "platform/window_position.h"

namespace gnx {

namespace {

constexpr int64_t kCheckBoxStyle = 0x54000003;     // child, visible, clip siblings, BS_AUTOCHECKBOX
// This is not the self-switching radio style: a click is reported to the parent but leaves the
// mark alone, so the owner has to call SetChecked on the chosen button and its neighbours. The
// check box style above switches by itself.
constexpr int64_t kRadioButtonStyle = 0x54000004;  // child, visible, clip siblings, BS_RADIOBUTTON
// What CButton passes as its border: no kind, so the caller's style stays as given.
constexpr auto kStyleAsGiven = static_cast<TBorderStyle>(5);

}  // namespace

CButtonCtrl::TButtonState CButtonCtrl::GetChecked() {
  switch (SendMessageW(BM_GETCHECK)) {
    case BST_CHECKED: return kChecked;
    case BST_UNCHECKED: return kUnchecked;
    // Whatever is neither checked nor unchecked counts as indeterminate.
    default: return kIndeterminate;
  }
}

void CButtonCtrl::SetChecked(TButtonState state) {
  switch (state) {
    case kChecked: SendMessageW(BM_SETCHECK, BST_CHECKED); break;
    case kUnchecked: SendMessageW(BM_SETCHECK, BST_UNCHECKED); break;
    case kIndeterminate: SendMessageW(BM_SETCHECK, BST_INDETERMINATE); break;
    // A value outside the enumeration sends nothing, so the button keeps its state.
    default: break;
  }
}

// The wrapper keeps its own copy of the text, made on first use, and updates it before the window.
// GetLabel answers from that copy without asking the window, so a caption changed by some other
// route does not show up there. Null is stored as an empty text.
void CButtonCtrl::SetLabel(const char16_t* text) {
  if (!m_Label) m_Label = new CString;
  *m_Label = text ? text : u"";
  ::SetWindowTextW(GetHandle(), m_Label->GetBuffer());
}

CString CButtonCtrl::GetLabel() { return m_Label ? CString(*m_Label) : CString(); }

bool CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return true;
  }
  return CWindow::OnChildNotify(message, wParam, lParam, result);
}

// No bits are added to the caller's style here, so it must itself include child and, if wanted,
// visible.
bool CButton::Create(const CRect* rect, const char16_t* caption, HWND parent, int32_t id, int64_t style) {
  return DoCreateWnd(style, 0, kButtonClass, caption, rect, parent, id, kStyleAsGiven);
}

bool CButton::Create(const CRect* rect, const char16_t* caption, CWindow* parent, int32_t id, int64_t style) {
  return DoCreateWnd(style, 0, kButtonClass, caption, rect, parent, id, kStyleAsGiven);
}

bool CCheckBox::Create(const CRect* rect, const char16_t* caption, HWND parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kCheckBoxStyle, 0, kButtonClass, caption, rect, parent, id, border);
}

bool CCheckBox::Create(const CRect* rect, const char16_t* caption, CWindow* parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kCheckBoxStyle, 0, kButtonClass, caption, rect, parent, id, border);
}

bool CRadioButton::Create(const CRect* rect, const char16_t* caption, HWND parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kRadioButtonStyle, 0, kButtonClass, caption, rect, parent, id, border);
}

bool CRadioButton::Create(const CRect* rect, const char16_t* caption, CWindow* parent, int32_t id,
                          TBorderStyle border) {
  return DoCreateWnd(kRadioButtonStyle, 0, kButtonClass, caption, rect, parent, id, border);
}

bool CBitmapButton::PreCreateWindow(CREATESTRUCTW& record) {
  // Without this the parent gets no WM_DRAWITEM and DrawItem has nothing to answer. The button
  // kind is a number in the low four bits, not separate flags: kinds 0 and 1 both become 0xB when
  // combined, but kind 4 would turn into 0xF.
  record.style |= BS_OWNERDRAW;
  return true;
}

namespace {

// Loads into bitmap when the name is given; true when not given or loaded.
template <class TName>
bool LoadOptional(CBitmap& bitmap, uint32_t module, TName name, bool given) {
  return !given || bitmap.Create(module, name);
}

}  // namespace

bool CBitmapButton::LoadBitmaps(const char16_t* normal, const char16_t* selected, const char16_t* focused,
                                const char16_t* disabled, uint32_t module) {
  // All four are emptied first, so a failed load can not leave old images mixed with new ones. The
  // normal image is required, and without it the other three stay empty.
  m_Normal.Clear();
  m_Selected.Clear();
  m_Focused.Clear();
  m_Disabled.Clear();
  if (!normal || !m_Normal.Create(module, normal)) return false;
  bool all = true;
  // The load stands before "&& all" on purpose: the other way round, one failure would skip the
  // loads after it. A false answer can therefore still leave usable images behind.
  all = LoadOptional(m_Selected, module, selected, selected != nullptr) && all;
  all = LoadOptional(m_Focused, module, focused, focused != nullptr) && all;
  all = LoadOptional(m_Disabled, module, disabled, disabled != nullptr) && all;
  return all;
}

bool CBitmapButton::LoadBitmaps(uint32_t normal, uint32_t selected, uint32_t focused, uint32_t disabled,
                                uint32_t module) {
  // Resource ids are 16 bits wide, so 0x10005 is looked up as 5. An id of 0 means that the image
  // is not given.
  const auto id = [](uint32_t n) { return static_cast<int32_t>(n & 0xFFFF); };
  m_Normal.Clear();
  m_Selected.Clear();
  m_Focused.Clear();
  m_Disabled.Clear();
  if (normal == 0 || !m_Normal.Create(module, id(normal))) return false;
  bool all = true;
  all = LoadOptional(m_Selected, module, id(selected), selected != 0) && all;
  all = LoadOptional(m_Focused, module, id(focused), focused != 0) && all;
  all = LoadOptional(m_Disabled, module, id(disabled), disabled != 0) && all;
  return all;
}

void CBitmapButton::SizeToContent() {
  BITMAP info{};
  // The size comes from the normal image alone, and the button keeps its size if there is none.
  // DrawItem does not scale, so the other images should match it.
  if (!m_Normal.GetHandle() || !::GetObjectW(m_Normal.GetHandle(), sizeof info, &info)) return;
  ::SetWindowPos(GetHandle(), 0, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(DRAWITEMSTRUCT* item) {
  if (!item) return;
  CBitmap* shown = &m_Normal;
  // Selected comes before focused and focused before disabled, but a state whose image is missing
  // falls through to the next test. A pressed, focused button with no selected image shows the
  // focused one, and the normal image if that is missing too.
  if ((item->itemState & ODS_SELECTED) && m_Selected.GetHandle()) {
    shown = &m_Selected;
  } else if ((item->itemState & ODS_FOCUS) && m_Focused.GetHandle()) {
    shown = &m_Focused;
  } else if ((item->itemState & ODS_DISABLED) && m_Disabled.GetHandle()) {
    shown = &m_Disabled;
  }
  CCanvas canvas;
  canvas.AttachToDevice(item->hDC, false, false, false);
  const HDC memory = ::CreateCompatibleDC(item->hDC);
  // Selecting fails for an empty handle, and then nothing is drawn. On success the old object must
  // go back before the DC is deleted, since a bitmap can be selected into one DC at a time and
  // this one is needed for the next paint.
  if (const HGDIOBJ old = ::SelectObject(memory, shown->GetHandle())) {
    const RECT& r = item->rcItem;
    ::BitBlt(item->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
  }
  ::DeleteDC(memory);
  canvas.Release(false);
}

}  // namespace gnx
