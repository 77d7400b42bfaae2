// CDialog: a window made from a dialog template resource, living as a page inside
// another window (child dialog), as a modeless top-level window, or as a modal one.
//
// The modal loop is the toolkit's own: ShowModal disables the owner and every other
// window of the top-level list, pumps messages (each offered to pre-translation first)
// until EndModal, destroys the dialog window and answers EndModal's code. The object
// outlives its window and can make a new one from its template. A WM_QUIT taken while
// a modal dialog runs ends the loop, enables what it disabled and is posted again, so
// the program's own loop ends too.
//
// Commands the dialog has no handler for go on to the parent when they are menu or bar
// commands (ids 0x8000 to 0xEFFF), so the frame serves them while a dialog has the
// focus. User-interface thread only.
#pragma once

#include <cstdint>

#include "gnxforms/window.h"
#include "platform/dialog.h"

namespace gnx {

class CDialog : public CWindow {
 public:
  // 2: a child dialog (a page), never in the top-level list; every other value a
  // top-level dialog.
  enum TDialogStyle : int32_t { kTopLevelDialog = 0, kPopupDialog = 1, kChildDialog = 2 };

  // Bit 0x08 of the flag word: a modal loop is wanted; 0x10: the loop goes on.
  static constexpr uint32_t kModalFlag = 0x08;
  static constexpr uint32_t kContinueModalFlag = 0x10;
  // A private message the modal loop drops unseen.
  static constexpr UINT kDroppedMessage = 0x036A;

  // No template; the background is the button face (a system colour).
  CDialog();

  // --- virtual interface added to the window's, in slot order ---
  // Makes the window from the template (the low 16 bits of name) of module, or of the
  // first module holding it when module is 0; parent is the owner's handle. Style 2
  // keeps the dialog out of the top-level list. False when no window was made (the
  // dialog then is not in the list either). id is not used.
  virtual bool Create(const char16_t* templateName, HWND parent, int32_t id, TDialogStyle style, HMODULE module);
  // The same with the parent's handle (0 without one), then SetParent(parent).
  virtual bool Create(const char16_t* templateName, CWindow* parent, int32_t id, TDialogStyle style,
                      HMODULE module);
  // Answered to WM_INITDIALOG; true lets the dialog manager focus the first control.
  virtual bool OnInitDialog() { return true; }
  // EndDialog(2) and EndDialog(1): a child dialog ignores both.
  virtual void OnCancel();
  virtual void OnOK();
  // Nothing; the dialog never calls it.
  virtual void OnApply() {}

  // The generic window interface: only with a template loaded before. A child kind
  // makes a page (moved to rect when given), any other kind a top-level dialog
  // (centred when the template asks for DS_CENTER).
  using CWindow::Create;
  bool Create(const char16_t* text, const CRect* rect, CWindow* parent, int32_t id, TWindowStyle kind,
              TBorderStyle border) override;
  bool IsDialog() override { return true; }
  // The window's own routing, then menu and bar commands go on to the parent.
  bool OnCmdMsg(uint32_t id, int32_t code, void* extra, TCmdHandlerInfo* info) override;
  // The window's answer to WM_GETFONT, in the font member.
  CFont* GetFont() override;
  // Modal: ends the loop with 2; modeless: destroys the window. Always agrees.
  bool OnClose() override;
  // The dialog-message routine for this dialog, unless Ctrl is held.
  bool PreTranslateMessage(MSG* message) override;
  GNX_DECLARE_MESSAGE_MAP()

  // --- templates ---
  // Loads template name (low 16 bits) of module; a null name changes nothing.
  void LoadTemplate(const char16_t* name, HMODULE module);
  const void* GetTemplate() const { return m_Template; }
  HMODULE GetTemplateModule() const { return m_TemplateModule; }
  TDialogStyle GetDialogStyle() const { return m_DialogStyle; }

  // --- showing and ending ---
  // Runs the modal loop and answers EndModal's code; -1 at once when the parent is a
  // child window, and -1 without a loop when there is no window to show.
  int ShowModal();
  // Enables and focuses the parent, clears the modal state and records the code; the
  // loop stops after the current message.
  void EndModal(int code);
  // A window that is not a child: modal -> EndModal, modeless -> DestroyWindow.
  void EndDialog(int code);
  // Makes the window from the template when there is none (false without one or when
  // that fails); showing a modal dialog runs its loop.
  bool Show(bool show);
  // Modal clears DS_MODALFRAME from a live window and sets the modal bits; not modal
  // adds it back and clears them.
  void SetModal(bool modal);
  bool IsModal() const { return m_Modal != 0; }
  bool ContinueModal() const { return (GetFlags() & kContinueModalFlag) != 0; }
  int GetModalResult() const { return m_ModalResult; }
  void Iconize(bool) {}
  bool IsIconized() const { return false; }

  // --- message handlers ---
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  // Fills the client area with the background colour.
  bool OnEraseBkgnd(CCanvas* canvas);

 protected:
  // CWindow::CreateFromDialogTemplate makes its dialogs with the same procedure.
  friend class CWindow;
  // The dialog procedure of every toolkit dialog: binds the pending dialog at its first
  // message and hands each message to the object's maps.
  static INT_PTR DlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // As the first Create, from a template already at hand.
  bool CreateFromTemplate(const void* dialogTemplate, HWND parent, int32_t id, TDialogStyle style,
                          HMODULE module);
  void DoShowModal();
  // Pumps until EndModal, then destroys the window; on WM_QUIT or a failed retrieval it
  // gives the parent back, posts the quit again and leaves the window.
  void Loop();
  // One message: false when retrieval failed or took WM_QUIT.
  bool PumpMessage();

 private:
  void EnableOtherTopLevels(bool on);

  TDialogStyle m_DialogStyle;
  int32_t m_Modal;
  int32_t m_ModalResult;
  const void* m_Template;
  HMODULE m_TemplateModule;
  MSG m_CurrentMessage;

  GNX_MEMBERS(CDialog);
};

}  // namespace gnx
