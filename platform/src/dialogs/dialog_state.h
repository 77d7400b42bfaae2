// What the dialog manager keeps per dialog window (internal to the platform).
#pragma once

#include <optional>
#include <vector>

#include "platform/dialog.h"

namespace platform {

struct DialogState {
  DLGPROC proc = nullptr;
  HFONT font = 0;
  bool owns_font = false;
  int base_width = 1;
  int base_height = 1;
  bool modal = false;
  bool ended = false;
  INT_PTR result = -1;
  WORD default_id = 0;  // 0: the BS_DEFPUSHBUTTON item, else IDOK
  HWND saved_focus = 0;
};

// A copy of hwnd's state; nullopt when hwnd is no dialog.
std::optional<DialogState> FindDialog(HWND hwnd);
void StoreDialog(HWND hwnd, const DialogState& state);
void ForgetDialog(HWND hwnd);

// Base units (width, height) of font: the rounded average advance of the 52 Latin
// letters and the cell height.
void BaseUnitsOf(HFONT font, int* width, int* height);

// Every control of dialog in creation order, WS_EX_CONTROLPARENT children opened in
// their place (those are not controls themselves).
void CollectControls(HWND dialog, std::vector<HWND>* out);

}  // namespace platform
