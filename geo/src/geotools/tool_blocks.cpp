// The drawing tools' blocks in the layer parameter files.
//
// Text form: a header line of the kind, the style blocks of the members the tool holds
// (each written and read by the member itself), the value lines, "  EndBlock". The
// reader compares the beginning of each line with the kind's keywords, case-sensitively
// and in a fixed order; the first that matches decides and other lines are skipped.
// Element form: an element per kind whose children are the members' elements and a
// Scale element; the reader talks to the nodes only through their named messages.
#include <functional>

#include "geotools/parameter_lines.h"
#include "gnx/any_server.h"
#include "gnx/array.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/string.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgraphics/background.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/pen.h"
#include "gnxsys/text_file.h"

namespace gnx {
namespace {

using params::Attribute;
using params::Number;
using params::NumberKey;
using params::ReadBlock;
using params::ReadChildren;
using params::TChild;
using params::Text;
using params::TKey;
using params::Write;

// A member's style block: read by the member, made when the tool lacks it.
TKey StyleKey(const char16_t* keyword, gnxsys::CTextFile& file, std::function<void(gnxsys::CTextFile&)> read) {
  // The key holds the file by reference, so it must not outlive the file; read is copied into it.
  // The member reads from the same file object as the block reader, so reading goes on from
  // wherever the member stopped. The answer false means the tool's block is not finished yet.
  return TKey{keyword, [&file, read](const CString&) {
                read(file);
                return false;
              }};
}

// The number 16 is the length of "    Max scale : ", and the Min text is as long: four spaces,
// nine letters and spaces of the name, three characters of " : ". It has to change together with
// the texts in WriteScaleLines, or the number is taken from the wrong column.
TKey ScaleKeys(CGeoTool* tool, bool max) {
  if (max) return NumberKey(u"    Max scale", 16, [tool](int32_t n) { tool->SetMaxScale(n, nullptr); });
  return NumberKey(u"    Min scale", 16, [tool](int32_t n) { tool->SetMinScale(n, nullptr); });
}

// The one key here that answers true, which ends the block. It has two leading spaces where the
// value keywords have four, so the indentation is part of the match.
const TKey kEnd{u"  EndBlock", [](const CString&) { return true; }};

// These lines are read back by ScaleKeys through their exact beginnings and lengths. Both limits
// are written each time, so a block on file names them even when they were never changed.
void WriteScaleLines(gnxsys::CTextFile& file, const CGeoTool* tool) {
  Write(file, CString::Format("    Min scale : %d\n", tool->GetMinScale()));
  Write(file, CString::Format("    Max scale : %d\n", tool->GetMaxScale()));
}

// The closing piece of an element: the Scale element, an extra piece, the end tag.
void WriteClosing(gnxsys::CTextFile& file, const CGeoTool* tool, const char* extra, const char* element) {
  // The caller has already written the start tag, and element must repeat its name without
  // brackets.
  CString text = CString::Format("      <Scale min='%d' max='%d' />\n", tool->GetMinScale(), tool->GetMaxScale());
  // The extra piece is appended as it stands and does not pass through Format as a pattern, so a
  // percent sign in it stays plain text. An empty string adds nothing.
  text.Append(CString(extra));
  text.Append(CString::Format("    </%s>\n", element));
  Write(file, text);
}

// The Scale element: each limit whose attribute is there.
TChild ScaleChild(CGeoTool* tool) {
  // The tool pointer is captured as it is, so the entry may only be used while the tool lives; the
  // readers below build it for a single ReadChildren call.
  return TChild{u"Scale", [tool](CAnyObject* child) {
                  CString value;
                  if (Attribute(child, tool, u"min", value)) tool->SetMinScale(Number(value.GetBuffer()), nullptr);
                  // The same string serves both attributes. It is emptied in between so that the
                  // text of min cannot be taken for max.
                  value.Clear();
                  if (Attribute(child, tool, u"max", value)) tool->SetMaxScale(Number(value.GetBuffer()), nullptr);
                }};
}

// The bitmaps that icon identifiers count through: the package "Resource.Bitmap" of the
// resource database; null when the kernel has no resource database.
CArray<CAnyObject>* IconBitmaps() {
  // Each step of the way, from client to server, database, package and nested package, may be
  // null, and the first null makes the whole answer null. Callers therefore need a single check.
  CClient* client = CAnyObject::GetClient();
  if (!client) return nullptr;
  CDatabase* resources = client->GetServer() ? client->GetServer()->GetResourceDatabase() : nullptr;
  CPackage* objects = resources ? resources->GetObjectPackage() : nullptr;
  CPackage* bitmaps = objects ? objects->GetPackage(CString(u"Resource.Bitmap"), true) : nullptr;
  return bitmaps ? bitmaps->GetObjects() : nullptr;
}

}  // namespace

// --- area ---

void CAreaTool::ExportParameters(gnxsys::CTextFile& file) {
  Write(file, CString(u"  Area\n"));
  // The members are tested and used directly, not through GetPen and its like, because those
  // getters make a missing member. Exporting would otherwise add styles to the tool and write
  // blocks nobody had set.
  if (m_Pen.IsExist()) m_Pen->ExportParameters(file);
  if (m_Brush.IsExist()) m_Brush->ExportParameters(file);
  if (m_Background.IsExist()) m_Background->ExportParameters(file);
  WriteScaleLines(file, this);
  Write(file, CString(u"  EndBlock\n"));
}

// No key stands for the header line "  Area", so choosing the tool by its header is the caller's
// part. Lines may come in a different order from the one written, since each is compared with the
// whole list; a line that is absent leaves its value alone.
void CAreaTool::ImportParameters(gnxsys::CTextFile& file) {
  ReadBlock(file, {StyleKey(u"    Pen", file, [this](gnxsys::CTextFile& f) { GetPen()->ImportParameters(f); }),
                   StyleKey(u"    Brush", file, [this](gnxsys::CTextFile& f) { GetBrush()->ImportParameters(f); }),
                   StyleKey(u"    Background", file,
                            [this](gnxsys::CTextFile& f) { GetBackground()->ImportParameters(f); }),
                   ScaleKeys(this, false), ScaleKeys(this, true), kEnd});
}

void CAreaTool::ExportParametersEx(gnxsys::CTextFile& file) {
  // The same members in the same order as the text form, but each writes its own element. The tag
  // name here and the one given to WriteClosing must agree, or the element is not closed.
  Write(file, CString(u"    <Area_tool>\n"));
  if (m_Pen.IsExist()) m_Pen->ExportParametersEx(file);
  if (m_Brush.IsExist()) m_Brush->ExportParametersEx(file);
  if (m_Background.IsExist()) m_Background->ExportParametersEx(file);
  WriteClosing(file, this, "", "Area_tool");
}

// Each child element is handed to the member of that name, which the getter makes if needed. A
// child that is absent leaves the member as it was, so reading into a used tool merges and does
// not reset it.
void CAreaTool::ImportParametersEx(CAnyObject* node) {
  ReadChildren(node, this,
               {TChild{u"Pen", [this](CAnyObject* c) { GetPen()->ImportParametersEx(c); }},
                TChild{u"Brush", [this](CAnyObject* c) { GetBrush()->ImportParametersEx(c); }},
                TChild{u"Background", [this](CAnyObject* c) { GetBackground()->ImportParametersEx(c); }},
                ScaleChild(this)});
}

// --- line ---

void CLineTool::ExportParameters(gnxsys::CTextFile& file) {
  Write(file, CString(u"  Line\n"));
  if (m_Pen.IsExist()) m_Pen->ExportParameters(file);
  WriteScaleLines(file, this);
  Write(file, CString(u"  EndBlock\n"));
}

// Only the pen is known here, so a Brush or Font line in the block matches no key and is passed
// over.
void CLineTool::ImportParameters(gnxsys::CTextFile& file) {
  ReadBlock(file, {StyleKey(u"    Pen", file, [this](gnxsys::CTextFile& f) { GetPen()->ImportParameters(f); }),
                   ScaleKeys(this, false), ScaleKeys(this, true), kEnd});
}

void CLineTool::ExportParametersEx(gnxsys::CTextFile& file) {
  Write(file, CString(u"    <Line_tool>\n"));
  if (m_Pen.IsExist()) m_Pen->ExportParametersEx(file);
  WriteClosing(file, this, "", "Line_tool");
}

void CLineTool::ImportParametersEx(CAnyObject* node) {
  ReadChildren(node, this,
               {TChild{u"Pen", [this](CAnyObject* c) { GetPen()->ImportParametersEx(c); }}, ScaleChild(this)});
}

// --- label ---

void CLabelTool::ExportParameters(gnxsys::CTextFile& file) {
  // A label has a font where an area has a background; the rest of the block is built alike.
  Write(file, CString(u"  Label\n"));
  if (m_Pen.IsExist()) m_Pen->ExportParameters(file);
  if (m_Brush.IsExist()) m_Brush->ExportParameters(file);
  if (m_Font.IsExist()) m_Font->ExportParameters(file);
  WriteScaleLines(file, this);
  Write(file, CString(u"  EndBlock\n"));
}

void CLabelTool::ImportParameters(gnxsys::CTextFile& file) {
  ReadBlock(file, {StyleKey(u"    Pen", file, [this](gnxsys::CTextFile& f) { GetPen()->ImportParameters(f); }),
                   StyleKey(u"    Brush", file, [this](gnxsys::CTextFile& f) { GetBrush()->ImportParameters(f); }),
                   StyleKey(u"    Font", file, [this](gnxsys::CTextFile& f) { GetFont()->ImportParameters(f); }),
                   ScaleKeys(this, false), ScaleKeys(this, true), kEnd});
}

void CLabelTool::ExportParametersEx(gnxsys::CTextFile& file) {
  Write(file, CString(u"    <Label_tool>\n"));
  if (m_Pen.IsExist()) m_Pen->ExportParametersEx(file);
  if (m_Brush.IsExist()) m_Brush->ExportParametersEx(file);
  if (m_Font.IsExist()) m_Font->ExportParametersEx(file);
  WriteClosing(file, this, "", "Label_tool");
}

// The lambdas capture this and call the getters only when their child turns up, so a label without
// a Font element does not gain a font by being read.
void CLabelTool::ImportParametersEx(CAnyObject* node) {
  ReadChildren(node, this,
               {TChild{u"Pen", [this](CAnyObject* c) { GetPen()->ImportParametersEx(c); }},
                TChild{u"Brush", [this](CAnyObject* c) { GetBrush()->ImportParametersEx(c); }},
                TChild{u"Font", [this](CAnyObject* c) { GetFont()->ImportParametersEx(c); }}, ScaleChild(this)});
}

// --- point ---

int32_t CPointTool::GetIconID() {
  // The identifier is the icon's position in the bitmap package, not a property of the bitmap. It
  // keeps its meaning only while the package keeps its order. The answer is -1 without an icon,
  // without the package, or when the icon is not in it.
  CArray<CAnyObject>* bitmaps = m_Icon.IsExist() ? IconBitmaps() : nullptr;
  if (!bitmaps) return -1;
  CAnyCollection::TIterator at;
  if (!bitmaps->DoFind(at, m_Icon.Get())) return -1;
  return static_cast<int32_t>(at.m_Position);
}

// The reverse of GetIconID. An identifier that cannot be resolved leaves the current icon in
// place, so a stored -1 does not clear it.
void CPointTool::ApplyIconID(int32_t id) {
  if (id < 0) return;
  CArray<CAnyObject>* bitmaps = IconBitmaps();
  // With 5 bitmaps the positions 0 to 4 pass and 5 is refused. The sign was tested first, so the
  // cast to unsigned cannot change the value.
  if (!bitmaps || static_cast<uint32_t>(id) >= bitmaps->GetCount()) return;
  // The package holds general objects; an entry that is no bitmap gives null from the cast and is
  // ignored.
  if (auto* icon = dynamic_cast<CBitmap*>(bitmaps->GetAt(static_cast<uint32_t>(id)))) SetIcon(icon);
}

void CPointTool::ExportParameters(gnxsys::CTextFile& file) {
  // The header has two spaces and the value line four, so the keyword "    Icon" of the reader
  // matches the value line and not the header.
  Write(file, CString(u"  Icon\n"));
  Write(file, CString::Format("    Icon : %d\n", GetIconID()));
  WriteScaleLines(file, this);
  Write(file, CString(u"  EndBlock\n"));
}

void CPointTool::ImportParameters(gnxsys::CTextFile& file) {
  // The number starts at 11, the length of "    Icon : " (4 + 4 + 3).
  ReadBlock(file, {NumberKey(u"    Icon", 11, [this](int32_t id) { ApplyIconID(id); }), ScaleKeys(this, false),
                   ScaleKeys(this, true), kEnd});
}

void CPointTool::ExportParametersEx(gnxsys::CTextFile& file) {
  // The icon is an attribute of the tool's own element and not a child, so it must be written with
  // the start tag.
  Write(file, CString::Format("    <Point_tool icon_id='%d' >\n", GetIconID()));
  WriteClosing(file, this, "", "Point_tool");
}

void CPointTool::ImportParametersEx(CAnyObject* node) {
  ReadChildren(node, this, {ScaleChild(this)});
  CString id;
  // Asked of the node itself, as the children's list cannot deliver it. Without the attribute the
  // icon stays as it is.
  if (Attribute(node, this, u"icon_id", id)) ApplyIconID(Number(id.GetBuffer()));
}

// --- inscription ---

void CInscriptionTool::ExportParameters(gnxsys::CTextFile& file) {
  Write(file, CString(u"  Inscription\n"));
  if (m_Font.IsExist()) m_Font->ExportParameters(file);
  WriteScaleLines(file, this);
  // The style is stored as the number of its TStyle value, so renumbering that enumeration would
  // change the meaning of existing files.
  Write(file, CString::Format("    Style : %d\n", static_cast<int32_t>(m_Style)));
  Write(file, CString(u"  EndBlock\n"));
}

void CInscriptionTool::ImportParameters(gnxsys::CTextFile& file) {
  // Style has its number at 12, the length of "    Style : " (4 + 5 + 3).
  ReadBlock(file, {StyleKey(u"    Font", file, [this](gnxsys::CTextFile& f) { GetFont()->ImportParameters(f); }),
                   ScaleKeys(this, false), ScaleKeys(this, true),
                   NumberKey(u"    Style", 12, [this](int32_t n) { SetStyle(static_cast<TStyle>(n)); }), kEnd});
}

void CInscriptionTool::ExportParametersEx(gnxsys::CTextFile& file) {
  Write(file, CString(u"    <Inscription_tool>\n"));
  if (m_Font.IsExist()) m_Font->ExportParametersEx(file);
  // The named string must live until WriteClosing returns, because only a pointer to its
  // characters is passed on. The piece lands between the Scale element and the end tag.
  const CString style = CString::Format("      <Style> %d </Style>\n", static_cast<int32_t>(m_Style));
  WriteClosing(file, this, style.GetBufferAnsi(), "Inscription_tool");
}

void CInscriptionTool::ImportParametersEx(CAnyObject* node) {
  ReadChildren(node, this,
               {TChild{u"Font", [this](CAnyObject* c) { GetFont()->ImportParametersEx(c); }}, ScaleChild(this),
                TChild{u"Style", [this](CAnyObject* c) {
                         // Unlike Scale, the number is the content of the element and not an
                         // attribute, so it is fetched with the GetValue message.
                         SetStyle(static_cast<TStyle>(Number(Text(c, this, u"GetValue").GetBuffer())));
                       }}});
}

// --- the set ---

namespace {
// The order of the blocks in both forms. A kind that is not in this list is not written, so a new
// kind needs an entry here.
constexpr int32_t kWriteOrder[] = {CGeoTools::kArea,     CGeoTools::kLine,       CGeoTools::kLabel,
                                   CGeoTools::kPoint,    CGeoTools::kDirPoint,   CGeoTools::kBoundImage,
                                   CGeoTools::kInscription};
}  // namespace

// Kinds for which GetTool gives null are left out, so the output holds blocks only for the tools
// that are there.
void CGeoTools::ExportParameters(gnxsys::CTextFile& file) {
  for (int32_t kind : kWriteOrder)
    if (CGeoTool* tool = GetTool(kind, false)) tool->ExportParameters(file);
}

void CGeoTools::ExportParametersEx(gnxsys::CTextFile& file) {
  for (int32_t kind : kWriteOrder)
    if (CGeoTool* tool = GetTool(kind, false)) tool->ExportParametersEx(file);
}

void CGeoTools::ImportParametersEx(CAnyObject*) {}

}  // namespace gnx
