// CQuorlanDlg: the base of every dialog of the application. It gives a dialog the
// common look: a light beige background, a navy title strip (item 1005, which every
// template of the application carries at its top) with white text spanning the whole
// width, and the title in the interface language.
//
// The layout functions below move and size the items of a dialog; LocalizeDlgItemText
// turns an item's three-language text ("ru;uk;en") into the interface language's part.
// A text without ";" is the Russian part only: under Ukrainian and English it becomes
// empty, so texts meant for every language carry three parts ("OK;OK;OK").
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxforms/dialog.h"
#include "platform/types.h"

namespace gnx {

// Colours of every dialog of the application (0x00BBGGRR).
constexpr uint32_t kDialogBackColor = 0xD8E9EC;
constexpr uint32_t kTitleBackColor = 0x800000;
constexpr uint32_t kTitleTextColor = 0xFFFFFF;

// The part of a three-language text for the interface language; empty when the text
// has no such part.
CString InterfaceLanguagePart(const CString& text);

// Replaces the item's text by its part for the interface language; a text without
// ";" (one language, or cut already) stays as it is. CQuorlanDlg's OnInitDialog cuts
// every item of its template so.
void LocalizeDlgItemText(HWND dialog, int32_t item);
// The task bar shows the active window's text: a dialog with none whose title strip
// (item CQuorlanDlg::kTitleItem) has a text takes that text, so the task bar names it
// (a message box, the database registration) instead of standing empty.
void NameAfterTitleStrip(HWND dialog);
// Moves the item (keeping size and z-order) so that its right edge lies at right and
// its bottom edge at bottom, both in the dialog's client coordinates; 0 keeps that
// direction. dx and dy receive the offsets applied.
void AlignDlgItem(HWND dialog, int32_t right, int32_t bottom, int32_t item, int32_t& dx, int32_t& dy);
// Moves the item by dx and dy.
void OffsetDlgItem(HWND dialog, int32_t dx, int32_t dy, int32_t item);
// Widens the item to the dialog's client width, its left margin kept on both sides and
// its height unchanged; repaints it.
void FitDlgItemToClientWidth(HWND dialog, int32_t item);
// The item's window rectangle in the dialog's client coordinates; empty for no item.
RECT ItemRect(HWND dialog, HWND item);
// The rectangle of the dialog's item of that id; empty when it has none.
RECT ItemRect(HWND dialog, int32_t id);
// Places a dialog that takes typing above the input panel: centred across the visible
// desktop, kKeyboardDialogTop below its top and ending kKeyboardDialogGap above the
// panel, its width kept. Left where it is when the panel cannot be asked.
constexpr int32_t kKeyboardDialogTop = 3, kKeyboardDialogGap = 6;
void PlaceAboveKeyboard(CDialog& dialog);

class CQuorlanDlg : public CDialog {
 public:
  static constexpr int32_t kTitleItem = 1005;
  // Height of the title strip at 96 dpi, scaled by the vertical resolution.
  static constexpr int32_t kTitleHeight96 = 20;

  CQuorlanDlg() = default;
  ~CQuorlanDlg() override = default;

  // The dialog's own initialisation, the background colour, the title in the interface
  // language and its navy strip with white text, laid over the top. True.
  bool OnInitDialog() override;
  // Base size handling, then the title strip is laid over the whole top: (0, 0),
  // width + 1, 20 design pixels high.
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  GNX_DECLARE_MESSAGE_MAP()

 private:
  // Item 1005 at (0, 0), width + 1 wide and the strip's scaled height.
  void PlaceTitle(int32_t width);
};

}  // namespace gnx
