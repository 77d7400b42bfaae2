// The row and column records: construction, copying and destruction.
#include "gnxforms/grid_records.h"

#include "gnxforms/grid_cell.h"
#include "gnxforms/grid_ctrl.h"

namespace gnx {
namespace {

// Null or empty text leaves target empty, without even a terminator. For u"ab" n is 2, so (2 + 1)
// * 2 = 6 bytes are written. text must not point into target, which is cleared before text is
// read.
void CopyText(CMemoryBuffer<char16_t>& target, const char16_t* text) {
  target.Clear();
  if (!text || !text[0]) return;
  const uint32_t n = CString::GetLength(text);
  target.Write(0, (n + 1) * sizeof(char16_t), text);
}

// Copies the entries, so that the two rows end up with separate lists. A null source empties an
// existing target but keeps its buffer object.
void CopyChildren(CPtr<CBuffer<int32_t>>& target, const CPtr<CBuffer<int32_t>>& source) {
  if (!source) {
    if (target) target->Clear();
    return;
  }
  if (!target) target = new CBuffer<int32_t>;
  target->Clear();
  for (uint32_t i = 0, n = source->GetCount(); i < n; ++i) target->Append(source->GetAt(i));
}

}  // namespace

TRowInfo::TRowInfo(int32_t height, const char16_t* text, void* param, int32_t parent)
    : m_Height(height), m_Param(param), m_Parent(parent), m_Collapsed(0), m_Visible(true) {
  CopyText(m_Text, text);
}

TRowInfo::TRowInfo(const TRowInfo& other)
    : m_Height(other.m_Height),
      m_Param(other.m_Param),
      m_Parent(other.m_Parent),
      m_Collapsed(other.m_Collapsed),
      m_Visible(other.m_Visible) {
  if (other.HasText()) CopyText(m_Text, other.GetText());
  if (other.m_Children) CopyChildren(m_Children, other.m_Children);
}

TRowInfo& TRowInfo::operator=(const TRowInfo& other) {
  // CopyText clears m_Text before it reads the source, so assigning a row to itself would lose its
  // text.
  if (&other == this) return *this;
  m_Height = other.m_Height;
  CopyText(m_Text, other.HasText() ? other.GetText() : nullptr);
  m_Param = other.m_Param;
  m_Parent = other.m_Parent;
  m_Collapsed = other.m_Collapsed;
  m_Visible = other.m_Visible;
  CopyChildren(m_Children, other.m_Children);
  return *this;
}

// m_Param is not released: it is a plain pointer that copies of the row share.
TRowInfo::~TRowInfo() {
  m_Text.Clear();
  m_Children.Remove();
}

const char16_t* TRowInfo::GetText() const { return HasText() ? m_Text.GetBuffer() : u""; }

void TRowInfo::SetText(const char16_t* text) { CopyText(m_Text, text); }

TColumnInfo::TColumnInfo(TCellClass cellClass, const char16_t* title, int32_t width, int32_t textCapacity,
                         int32_t maxWidth, CFont::TAlignment alignment, CFont::TAlignment headerAlignment,
                         bool customDraw, void* param, int32_t headerImage, bool flag)
    : m_Cell(nullptr),
      m_Class(cellClass),
      m_Width(0),
      m_MaxWidth(maxWidth),
      m_Alignment(alignment),
      m_HeaderAlignment(headerAlignment),
      m_CustomDraw(customDraw),
      m_Param(param),
      m_HeaderImage(headerImage),
      m_Flag(flag) {
  // A selection column ignores the width passed in. Otherwise maxWidth caps it unless it is -1:
  // width 200 with maxWidth 120 gives 120, with -1 it stays 200.
  if (cellClass == ccSelection)
    m_Width = GetSelectionColumnWidth();
  else
    m_Width = (maxWidth != -1 && maxWidth < width) ? maxWidth : width;
  CopyText(m_Title, title);
  // A capacity of -5 would become a huge unsigned size in the next line. A capacity of 10 gives
  // (10 + 1) * 2 = 22 bytes, the extra unit being for the terminator.
  if (textCapacity < 0) textCapacity = 0;
  m_TextBuffer.Resize((static_cast<uint32_t>(textCapacity) + 1) * sizeof(char16_t), true);
}

TColumnInfo::TColumnInfo(const TColumnInfo& other)
    : m_Cell(nullptr),
      m_Class(other.m_Class),
      m_TextBuffer(other.m_TextBuffer),
      m_Width(other.m_Width),
      m_MaxWidth(other.m_MaxWidth),
      m_Alignment(other.m_Alignment),
      m_HeaderAlignment(other.m_HeaderAlignment),
      m_CustomDraw(other.m_CustomDraw),
      m_Param(other.m_Param),
      m_HeaderImage(other.m_HeaderImage),
      m_Flag(other.m_Flag) {
  if (other.m_Title.GetCount() > 1) CopyText(m_Title, other.GetTitle());
  // The destructor deletes m_Cell, so sharing the pointer would delete the cell twice; the copy
  // gets a new cell of the same class from the source cell's grid.
  if (other.m_Cell) m_Cell = other.m_Cell->GetGrid()->CreateCell(other.m_Cell->GetCellClass());
}

TColumnInfo::~TColumnInfo() {
  delete m_Cell;
  m_Cell = nullptr;
  ReleaseColumnStrings(m_Strings);
}

void TColumnInfo::MakeCell(CGridCtrl* grid) {
  delete m_Cell;
  m_Cell = grid->CreateCell(m_Class);
  // A column of width 0 is sized from its text buffer: the buffer is filled with spaces and the
  // width of that text becomes the column's. The appended terminator ends the text for
  // GetTextWidth, which has to find its length.
  if (m_Width != 0) return;
  const uint32_t units = m_TextBuffer.GetCount();
  for (uint32_t i = 0; i < units; ++i) m_TextBuffer[i] = u' ';
  m_TextBuffer.Append(u'\0');
  m_Width = grid->GetTextWidth(m_TextBuffer.GetBuffer());
  m_MaxWidth = -1;
  m_HeaderImage = -1;
}

void TColumnInfo::SetTitle(const char16_t* title) { CopyText(m_Title, title); }

const char16_t* TColumnInfo::GetTitle() const { return m_Title.GetCount() > 1 ? m_Title.GetBuffer() : u""; }

void ReleaseCellStrings(TCellStrings* list) {
  if (!list) return;
  // Walks from the end so that deleting an entry does not shift those still to come. The list
  // object itself stays for the caller to release, as ReleaseColumnStrings does.
  for (uint32_t i = list->GetCount(); i-- > 0;) {
    CPtr<CString> text(list->GetAt(i));
    list->DoDelete(i);
    text.Remove();
  }
}

void ReleaseColumnStrings(CPtr<TColumnStrings>& strings) {
  if (!strings) return;
  for (uint32_t i = strings->GetCount(); i-- > 0;) {
    CPtr<TCellStrings> list(strings->GetAt(i));
    strings->DoDelete(i);
    ReleaseCellStrings(list);
    list.Remove();
  }
  strings.Remove();
}

TCellStrings* NewCellStrings() {
  auto* list = new TCellStrings;
  list->Append(new CString);
  return list;
}

}  // namespace gnx
