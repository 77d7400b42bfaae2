// The cell kinds' common protocol, the grid's cell factory and the images the cells of
// every grid share.
#include "gnx/bitmap.h"
#include "gnx/grid_cell.h"
#include "gnx/grid_ctrl.h"
#include "gnx/window_library.h"

namespace gnx {
namespace {

struct TImageSource {
  int32_t m_Normal;
  int32_t m_Large;  // at 192 dpi
  const char16_t* m_NormalName;
  const char16_t* m_LargeName;
};

constexpr TImageSource kImageSources[] = {
    {250, 258, nullptr, nullptr},  // checked
    {251, 257, nullptr, nullptr},  // unchecked
    {253, 259, nullptr, nullptr},  // third value
    {254, 260, nullptr, nullptr},  // selected
    {3, 262, nullptr, nullptr},    // not selected
    {0, 0, u"OBM_DNARROW", u"OBM_DNARROW32"},
};
constexpr int32_t kImageCount = 6;
constexpr int kLargeResolution = 192;

CPtr<CBitmap>* SharedImages() {
  static CPtr<CBitmap> images[kImageCount];
  return images;
}

void ReleaseSharedImages() {
  CPtr<CBitmap>* images = SharedImages();
  for (int32_t i = kImageCount; i-- > 0;) images[i].Remove();
}

}  // namespace

CBitmap* GetGridImage(TGridImage image) {
  if (image < 0 || image >= kImageCount) return nullptr;
  FormsModuleState().m_ReleaseGridImages = ReleaseSharedImages;
  CPtr<CBitmap>& slot = SharedImages()[image];
  if (slot && slot->GetHandle() != 0) return slot;
  if (!slot) slot = new CBitmap;
  const TImageSource& source = kImageSources[image];
  const bool large = GetScreenResolution() == kLargeResolution;
  const auto module = static_cast<uint32_t>(GetFormsModule());
  if (source.m_NormalName)
    slot->Create(module, large ? source.m_LargeName : source.m_NormalName);
  else
    slot->Create(module, large ? source.m_Large : source.m_Normal);
  return slot->GetHandle() != 0 ? slot.Get() : nullptr;
}

int32_t GetSelectionColumnWidth() {
  // The box is loaded once and kept, so later requests only read its width.
  CBitmap* box = GetGridImage(kGridSelected);
  return (box ? box->GetWidth() : 0) + 4;
}

bool CGridCell::OnChar(int32_t, int32_t, int32_t) { return false; }
bool CGridCell::OnSysKeyDown(int32_t, int32_t, int32_t) { return false; }
bool CGridCell::OnLButtonDown(int32_t, int32_t, int32_t) { return false; }
bool CGridCell::OnLButtonUp(bool, int32_t, int32_t, int32_t, int32_t, int32_t) { return false; }
bool CGridCell::OnMouseMove(int32_t, int32_t, int32_t) { return false; }
void CGridCell::OnBeginEdit(CRect&, int32_t, int32_t, int32_t) {}
bool CGridCell::OnEndEdit(GRID_NOTIFY*, int32_t, int32_t) { return false; }

CSelectionCell::CSelectionCell(CGridCtrl* grid) : CGridCell(grid) {
  GetGridImage(kGridSelected);
  GetGridImage(kGridNotSelected);
}

CGridCell* CGridCtrl::CreateCell(TCellClass cellClass) {
  switch (cellClass) {
    case ccText:
      return new CGridCell(this);
    case ccEdit:
      return new CEditCell(this);
    case ccCheckBox:
    case ccCheckBox3State:
      return new CCheckCell(this);
    case ccSelection:
      return new CSelectionCell(this);
    case ccComboBox:
      return new CComboBoxCell(this);
    case ccLink:
      return new CLinkCell(this);
    case ccAnyType:
      return new CAnyTypeCell(this);
  }
  return nullptr;
}

}  // namespace gnx
