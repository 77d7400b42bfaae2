// The style blocks of pens, brushes, fonts and backgrounds that the layer parameter
// files embed: a text form of indented "key : value" lines and an element form.
//
// Both are written in the strings' 8-bit (Windows-1251) form, every line ending with a
// single line feed. Readers take values at the fixed position after "key : " and hand
// them to the setters; values outside a setting's range come from damaged or hostile
// files and are refused, leaving the setting as it was.
#include <cstdint>
#include <functional>

#include "gnx/string.h"
#include "gnxgraphics/background.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/coord.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/palette.h"
#include "gnxgraphics/pen.h"
#include "gnxsys/text_file.h"

namespace gnx {
namespace {

constexpr const char16_t* kEndBlock = u"    EndBlock";

// One key of a text block and what its line sets; value is the line with the position
// where its value starts.
struct TTextKey {
  const char16_t* key;
  std::function<void(const CString& line, uint32_t valueAt)> apply;
};

bool StartsWith(const CString& line, const char16_t* prefix) {
  const char16_t* text = line.GetBuffer();
  for (uint32_t i = 0; prefix[i] != 0; ++i)
    if (text[i] != prefix[i]) return false;  // the terminator stops a shorter line
  return true;
}

// The number at position at, truncated to 32 bits; 0 when the line ends before it.
int32_t NumberAt(const CString& line, uint32_t at) {
  if (at > line.GetLength()) return 0;
  return TruncToLong(CString::Convert(line.GetBuffer() + at, 10));
}

int32_t Number(const CString& text) { return TruncToLong(CString::Convert(text.GetBuffer(), 10)); }

// Reads lines up to and including "    EndBlock", or to the end of the file. A line
// longer than the buffer arrives in pieces, each read as a line of its own.
void ReadTextBlock(gnxsys::CTextFile& file, std::initializer_list<TTextKey> keys) {
  char buffer[256];
  while (file.ReadString(buffer, sizeof buffer)) {
    const CString line(buffer);
    bool matched = false;
    for (const TTextKey& key : keys) {
      if (!StartsWith(line, key.key)) continue;
      key.apply(line, CString::GetLength(key.key) + 3);
      matched = true;
      break;
    }
    if (!matched && StartsWith(line, kEndBlock)) return;
  }
}

// A number key: its value given to set.
TTextKey NumberKey(const char16_t* key, std::function<void(int32_t)> set) {
  return TTextKey{key, [set](const CString& line, uint32_t at) { set(NumberAt(line, at)); }};
}

void Write(gnxsys::CTextFile& file, const CString& text) { file.WriteString(text.GetBufferAnsi()); }

// The attribute's value from the caller's element; false when it has none.
bool Attribute(CAnyObject* element, CAnyObject* self, const char16_t* name, CString& value) {
  if (!element) return false;
  int64_t result = 0;
  return element->RunMessage(u"GetAttributeValue", self, &result,
                             static_cast<int64_t>(reinterpret_cast<uintptr_t>(name)),
                             static_cast<int64_t>(reinterpret_cast<uintptr_t>(&value)));
}

void NumberAttribute(CAnyObject* element, CAnyObject* self, const char16_t* name, std::function<void(int32_t)> set) {
  CString value;
  if (Attribute(element, self, name, value)) set(Number(value));
}

void ColorAttribute(CAnyObject* element, CAnyObject* self, const char16_t* name, std::function<void(int32_t)> set) {
  CString value;
  if (Attribute(element, self, name, value)) set(CPalette::GetColorFromXML(value));
}

// An attribute value with the characters that would end or break it escaped, so that
// any name survives the element form (the reader unescapes).
CString Escaped(const CString& text) {
  CString out;
  const char16_t* units = text.GetBuffer();
  for (uint32_t i = 0; i < text.GetLength(); ++i) {
    switch (units[i]) {
      case u'&': out.Append(u"&amp;"); break;
      case u'<': out.Append(u"&lt;"); break;
      case u'>': out.Append(u"&gt;"); break;
      case u'\'': out.Append(u"&apos;"); break;
      default: out.Append(units[i]); break;
    }
  }
  return out;
}

// Ranges of the settings that the drawing needs whole.
bool PenType(int32_t v) { return v >= 0 && v <= 3; }
bool PenStyle(int32_t v) { return v >= 0 && v < CPen::kStyleCount; }
bool BrushType(int32_t v) { return v >= 0 && v <= 3; }
bool NotNegative(int32_t v) { return v >= 0; }
bool FontHeight(int32_t v) { return v >= 0 && v <= CFont::kMaxHeight; }

// The setter, called only for a value in range.
template <class T>
std::function<void(int32_t)> Checked(T* object, void (T::*set)(int32_t), bool (*ok)(int32_t) = nullptr) {
  return [object, set, ok](int32_t v) {
    if (!ok || ok(v)) (object->*set)(v);
  };
}

}  // namespace

// --- pen ---

void CPen::ExportParameters(gnxsys::CTextFile& file) {
  Write(file, u"    Pen\n");
  Write(file, CString::Format("      Type : %d\n", m_Type));
  Write(file, CString::Format("      Style : %d\n", m_Style));
  Write(file, CString::Format("      Width : %d\n", m_Width));
  Write(file, CString::Format("      Color : %d\n", m_Color));
  Write(file, CString::Format("      EndType : %d\n", m_EndType));
  Write(file, CString::Format("      DashLength : %d\n", m_DashLength));
  Write(file, CString::Format("      ExtraColor : %d\n", m_ExtraColor));
  Write(file, CString::Format("      IsScaled : %d\n", m_fScaled ? 1 : 0));
  Write(file, u"    EndBlock\n");
}

void CPen::ImportParameters(gnxsys::CTextFile& file) {
  ReadTextBlock(file, {NumberKey(u"      Type", Checked(this, &CPen::SetType, PenType)),
                       NumberKey(u"      Style", Checked(this, &CPen::SetStyle, PenStyle)),
                       NumberKey(u"      Color", Checked(this, &CPen::SetColor)),
                       NumberKey(u"      Width", Checked(this, &CPen::SetWidth, NotNegative)),
                       NumberKey(u"      EndType", Checked(this, &CPen::SetEndType)),
                       NumberKey(u"      DashLength", Checked(this, &CPen::SetDashLength, NotNegative)),
                       NumberKey(u"      ExtraColor", Checked(this, &CPen::SetExtraColor)),
                       NumberKey(u"      IsScaled", [this](int32_t v) { SetScaled(v != 0); })});
}

void CPen::ExportParametersEx(gnxsys::CTextFile& file) {
  const CString color = CPalette::GetColorStringToXML(m_Color);
  const CString extra = CPalette::GetColorStringToXML(m_ExtraColor);
  Write(file, CString::Format("      <Pen type='%d'\n        style='%d'\n        width='%d'\n        color='%S'\n"
                              "        end_type='%d'\n        dash_length='%d'\n        extra_color='%S'\n"
                              "        is_scaled='%d' >\n      </Pen>\n",
                              m_Type, m_Style, m_Width, color.GetBuffer(), m_EndType, m_DashLength,
                              extra.GetBuffer(), m_fScaled ? 1 : 0));
}

void CPen::ImportParametersEx(CAnyObject* element) {
  NumberAttribute(element, this, u"type", Checked(this, &CPen::SetType, PenType));
  NumberAttribute(element, this, u"style", Checked(this, &CPen::SetStyle, PenStyle));
  NumberAttribute(element, this, u"width", Checked(this, &CPen::SetWidth, NotNegative));
  ColorAttribute(element, this, u"color", Checked(this, &CPen::SetColor));
  NumberAttribute(element, this, u"end_type", Checked(this, &CPen::SetEndType));
  NumberAttribute(element, this, u"dash_length", Checked(this, &CPen::SetDashLength, NotNegative));
  ColorAttribute(element, this, u"extra_color", Checked(this, &CPen::SetExtraColor));
  NumberAttribute(element, this, u"is_scaled", [this](int32_t v) { SetScaled(v != 0); });
}

// --- brush ---

void CBrush::ExportParameters(gnxsys::CTextFile& file) {
  Write(file, u"    Brush\n");
  Write(file, CString::Format("      Type : %d\n", m_Type));
  Write(file, CString::Format("      Style : %d\n", m_Style));
  Write(file, CString::Format("      Color : %d\n", m_Color));
  Write(file, u"    EndBlock\n");
}

void CBrush::ImportParameters(gnxsys::CTextFile& file) {
  ReadTextBlock(file, {NumberKey(u"      Type", Checked(this, &CBrush::SetType, BrushType)),
                       NumberKey(u"      Style", Checked(this, &CBrush::SetStyle)),
                       NumberKey(u"      Color", Checked(this, &CBrush::SetColor))});
}

void CBrush::ExportParametersEx(gnxsys::CTextFile& file) {
  const CString color = CPalette::GetColorStringToXML(m_Color);
  Write(file, CString::Format("      <Brush type='%d'\n        style='%d'\n        color='%S' >\n      </Brush>\n",
                              m_Type, m_Style, color.GetBuffer()));
}

void CBrush::ImportParametersEx(CAnyObject* element) {
  NumberAttribute(element, this, u"type", Checked(this, &CBrush::SetType, BrushType));
  NumberAttribute(element, this, u"style", Checked(this, &CBrush::SetStyle));
  ColorAttribute(element, this, u"color", Checked(this, &CBrush::SetColor));
}

// --- font ---

void CFont::ExportParameters(gnxsys::CTextFile& file) {
  Write(file, u"    Font\n");
  CString name(u"      Name : '");
  name.Append(m_Name);
  name.Append(u"'\n");
  Write(file, name);
  Write(file, CString::Format("      Style : %d\n", m_Style));
  Write(file, CString::Format("      Height : %d\n", m_Height));
  Write(file, CString::Format("      Color : %d\n", m_TextColor));
  Write(file, CString::Format("      Alignment : %d\n", m_Alignment));
  Write(file, CString::Format("      Oreol color : %d\n", m_OreolColor));
  Write(file, CString::Format("      Angle : %d\n", m_Angle));
  Write(file, u"    EndBlock\n");
}

void CFont::ImportParameters(gnxsys::CTextFile& file) {
  // The name runs from just after "      Name : '" to the last apostrophe of the line,
  // so that a name may hold apostrophes; a line without one after that keeps the name.
  auto name = [this](const CString& line, uint32_t) {
    constexpr uint32_t kStart = 14;
    const char16_t* units = line.GetBuffer();
    int64_t last = -1;
    for (uint32_t i = 0; i < line.GetLength(); ++i)
      if (units[i] == u'\'') last = i;
    if (last < static_cast<int64_t>(kStart)) return;
    const CString value = line.Mid(kStart, static_cast<uint32_t>(last) - kStart);
    SetName(value.GetBuffer());
  };
  ReadTextBlock(file, {TTextKey{u"      Name", name},
                       NumberKey(u"      Style", Checked(this, &CFont::SetStyle)),
                       NumberKey(u"      Color", Checked(this, &CFont::SetTextColor)),
                       NumberKey(u"      Height", Checked(this, &CFont::SetHeight, FontHeight)),
                       NumberKey(u"      Alignment", Checked(this, &CFont::SetAlignment)),
                       NumberKey(u"      Oreol color", Checked(this, &CFont::SetOreolColor)),
                       NumberKey(u"      Angle", Checked(this, &CFont::SetAngle))});
}

void CFont::ExportParametersEx(gnxsys::CTextFile& file) {
  const CString color = CPalette::GetColorStringToXML(m_TextColor);
  const CString halo = CPalette::GetColorStringToXML(m_OreolColor);
  CString element(u"      <Font name='");
  element.Append(Escaped(m_Name));
  element.Append(CString::Format("'\n        style='%d'\n        height='%d'\n        color='%S'\n"
                                 "        alignment='%d'\n        oreol_color='%S'\n        angle='%d' >\n"
                                 "      </Font>\n",
                                 m_Style, m_Height, color.GetBuffer(), m_Alignment, halo.GetBuffer(), m_Angle));
  Write(file, element);
}

void CFont::ImportParametersEx(CAnyObject* element) {
  CString name;
  if (Attribute(element, this, u"name", name)) SetName(name.GetBuffer());
  NumberAttribute(element, this, u"style", Checked(this, &CFont::SetStyle));
  NumberAttribute(element, this, u"height", Checked(this, &CFont::SetHeight, FontHeight));
  ColorAttribute(element, this, u"color", Checked(this, &CFont::SetTextColor));
  NumberAttribute(element, this, u"alignment", Checked(this, &CFont::SetAlignment));
  ColorAttribute(element, this, u"oreol_color", Checked(this, &CFont::SetOreolColor));
  NumberAttribute(element, this, u"angle", Checked(this, &CFont::SetAngle));
}

// --- background ---

void CBackground::ExportParameters(gnxsys::CTextFile& file) {
  Write(file, u"    Background\n");
  Write(file, CString::Format("      Mode : %d\n", m_BkMode));
  Write(file, CString::Format("      Color : %d\n", m_BkColor));
  Write(file, CString::Format("      Rop : %d\n", m_Rop));
  Write(file, u"    EndBlock\n");
}

void CBackground::ImportParameters(gnxsys::CTextFile& file) {
  ReadTextBlock(file, {NumberKey(u"      Mode", Checked(this, &CBackground::SetMode)),
                       NumberKey(u"      Color", Checked(this, &CBackground::SetColor)),
                       NumberKey(u"      Rop", Checked(this, &CBackground::SetRop))});
}

void CBackground::ExportParametersEx(gnxsys::CTextFile& file) {
  const CString color = CPalette::GetColorStringToXML(m_BkColor);
  Write(file, CString::Format("      <Background mode='%d'\n        color='%S'\n        rop='%d' >\n"
                              "      </Background>\n",
                              m_BkMode, color.GetBuffer(), m_Rop));
}

void CBackground::ImportParametersEx(CAnyObject* element) {
  NumberAttribute(element, this, u"mode", Checked(this, &CBackground::SetMode));
  ColorAttribute(element, this, u"color", Checked(this, &CBackground::SetColor));
  NumberAttribute(element, this, u"rop", Checked(this, &CBackground::SetRop));
}

}  // namespace gnx
