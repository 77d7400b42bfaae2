// The layer view's block of the layer parameter files.
//
// Text form: "Layer : 'name'" (read by the map view), then "  Alias : '...'", the field
// entries, the tools' blocks, "  Inscription field : '...'", "  Flags : n" and
// "EndBlock" with an empty line after it. XML form: a Layer element with Alias, Fields,
// the tools' elements, Inscription_field and Flags. Both writers put the sublayer
// views' blocks before the view's own.
#include <functional>
#include <vector>

#include "geotools/parameter_lines.h"
#include "gnx/field.h"
#include "gnx/modificator.h"
#include "gnx/string.h"
#include "gnx/table_view.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxsys/text_file.h"

namespace gnx {

using params::Attribute;
using params::Escaped;
using params::Number;
using params::NumberKey;
using params::QuotedAt;
using params::TChild;
using params::Text;
using params::TKey;
using params::Write;

namespace {

// ApplyFieldAlias and JoinedParts loop up to this count, so a fourth part in a field's alias text
// is never asked for.
constexpr int kLanguages = 3;  // the alias parts: Russian, Ukrainian, English

// The four leading blanks belong to the keyword: they tell the end of one field entry from the "
// EndBlock" of the field list and the "EndBlock" of the layer.
const TKey kEntryEnd{u"    EndBlock", [](const CString&) { return true; }};

// The keyword's quoted value line: set gets the value from position at on.
TKey QuotedKey(const char16_t* keyword, uint32_t at, std::function<void(const CString&)> set) {
  // Both values are captured by copy because the handler lives on in the returned key after this
  // call has ended. The position is the index just past the opening apostrophe and so depends on
  // the keyword: in "  Alias : '" the apostrophe has index 10 and the value starts at 11.
  return TKey{keyword, [at, set](const CString& line) {
                set(QuotedAt(line, at));
                // A value line answers false and the block goes on; the handlers of the end lines
                // answer true.
                return false;
              }};
}

// The part of a "p0;p1;p2" text; empty when there are fewer parts.
CString PartOf(const CString& parts, int index) {
  const char16_t* p = parts.GetBuffer();
  // Each round steps past one semicolon. For "a;b;c" and index 1 the pointer stops behind the
  // first semicolon and the part is "b"; for "a;b" and index 2 the text ends before a second
  // semicolon is met and the answer is empty.
  for (int i = 0; i < index; ++i) {
    while (*p && *p != u';') ++p;
    if (!*p) return CString();
    ++p;
  }
  // The last part has no semicolon behind it, so the terminating zero ends it as well.
  const char16_t* end = p;
  while (*end && *end != u';') ++end;
  CString part;
  part.Append(p, static_cast<uint32_t>(end - p));
  return part;
}

// Each entry once, in the order first met.
void Remember(std::vector<CPtr<CFieldInfo>>& entries, CFieldInfo* entry) {
  // Entries are compared by address. MoveToFront relies on there being no repeats: an entry listed
  // twice would be taken out again and put back at a later index.
  for (const CPtr<CFieldInfo>& e : entries)
    if (e.Get() == entry) return;
  entries.emplace_back(entry);
}

void ApplyFieldAlias(CFieldInfo* entry, const CString& parts) {
  for (int i = 0; i < kLanguages; ++i) {
    const CString part = PartOf(parts, i);
    // An empty part leaves the alias of that language as it was: "A;;C" sets languages 0 and 2
    // only.
    if (part.IsEmpty()) continue;
    entry->SetAlias(part, i);
    // The field behind the entry, when there is one, gets the same text, so the two don't differ
    // after an import.
    if (CField* field = entry->GetField()) field->SetAlias(part, i);
  }
}

// "p0;p1;p2": the texts get gives for the three languages.
CString JoinedParts(const std::function<void(CString& part, int language)>& get) {
  CString parts;
  for (int i = 0; i < kLanguages; ++i) {
    // A new string each round, so that a getter which sets nothing gives an empty part and not the
    // text of the language before.
    CString part;
    get(part, i);
    // The semicolons are written around empty parts too, because PartOf finds a language by
    // counting them: "A", "" and "C" give "A;;C".
    if (i) parts.Append(u";");
    parts.Append(part);
  }
  return parts;
}

// A view without a table is written under an empty name.
CString TableName(CTable* table) { return table ? CString(*table->GetName()) : CString(); }

}  // namespace

// --- values shared by both forms ---

void CLayerView::ApplyAlias(const CString& parts) {
  CModificator guard(this);
  m_Alias->SetComplexString(parts);
}

void CLayerView::ApplyInscriptionField(const CString& name) {
  CLayer* layer = GetLayer();
  // A view without a layer, or a name the layer has no field for, leaves the inscription settings
  // as they are, automatic signing included.
  CField* field = layer ? layer->GetField(name.GetBuffer()) : nullptr;
  if (!field) return;
  layer->SetInscriptionField(field);
  field->SetDBType(u"inscription");
  SetAutoSign(true);
}

void CLayerView::ApplyFlags(int32_t flags) {
  CModificator guard(this);
  // The number replaces the whole set of flags; nothing of the old value is merged in.
  m_Flags = flags;
}

// Call this once, after the whole block is read: a tool kind whose bit is missing from the mask
// counts as not wanted. If the mask is 5, ~5 has all bits set but 0 and 2, and the tools of those
// other bits go. A block that names no tool gives ~0.
void CLayerView::FinishToolBlocks(int32_t kindsMet) {
  m_Tools.CalculateScaleRange();
  m_Tools.RemoveTools(~kindsMet);
}

void CLayerView::MoveToFront(const std::vector<CPtr<CFieldInfo>>& entries) {
  if (entries.empty()) return;
  CArray<CFieldInfo>* all = GetFields();
  // Entry i ends up at index i, and the fields not named keep their order behind. With fields A B
  // C D and entries C, A the first round gives C A B D and the second leaves A at index 1. The
  // vector holds its own pointers, so an entry is still held between Remove and Insert.
  for (uint32_t i = 0; i < entries.size(); ++i) {
    all->Remove(entries[i].Get());
    all->Insert(i, entries[i].Get());
  }
}

// --- text form ---

void CLayerView::ImportParameters(gnxsys::CTextFile& file) {
  int32_t met = 0;
  // The tool of the kind reads its own block; the kind counts as met.
  auto tool = [&](const char16_t* keyword, int32_t kind) {
    return TKey{keyword, [this, &file, &met, kind](const CString&) {
                  met |= kind;
                  // The header line has been read already, so the tool starts at the line after
                  // it, on the same file.
                  m_Tools.GetTool(kind, true)->ImportParameters(file);
                  return false;
                }};
  };
  // The numbers are the positions where the values start, counted from the line's first blank, and
  // must change with the keywords. "  Inscription field" is listed ahead of "  Inscription", which
  // is a prefix of it and would otherwise fit the same line.
  params::ReadBlock(
      file,
      {QuotedKey(u"  Alias", 11, [this](const CString& parts) { ApplyAlias(parts); }),
       TKey{u"  Fields",
            [this, &file](const CString&) {
              ImportFieldsParameters(file);
              return false;
            }},
       tool(u"  Area", CGeoTools::kArea), tool(u"  Line", CGeoTools::kLine), tool(u"  Label", CGeoTools::kLabel),
       tool(u"  Icon", CGeoTools::kPoint),
       NumberKey(u"  Flags", 10, [this](int32_t flags) { ApplyFlags(flags); }),
       QuotedKey(u"  Inscription field", 23, [this](const CString& name) { ApplyInscriptionField(name); }),
       tool(u"  Inscription", CGeoTools::kInscription),
       TKey{u"EndBlock", [](const CString&) { return true; }}},
      true);
  // The mask is complete only now that the block has been read to its end.
  FinishToolBlocks(met);
}

void CLayerView::ImportFieldsParameters(gnxsys::CTextFile& file) {
  std::vector<CPtr<CFieldInfo>> named;
  params::ReadBlock(file,
                    {TKey{u"    Field",
                          [this, &file, &named](const CString& line) {
                            // The lines of an entry with an unknown name stay in this block, where
                            // their deeper indentation matches neither key: "    EndBlock" does
                            // not begin with "  EndBlock".
                            if (CFieldInfo* entry = GetField(QuotedAt(line, 13).GetBuffer())) {
                              Remember(named, entry);
                              ImportFieldParameters(entry, file);
                            }
                            return false;
                          }},
                     TKey{u"  EndBlock", [](const CString&) { return true; }}},
                    true);
  // The order is changed after the last entry, so the field list stays put while names are looked
  // up in it.
  MoveToFront(named);
}

void CLayerView::ImportFieldParameters(CFieldInfo* entry, gnxsys::CTextFile& file) {
  // With no entry nothing is read, and the file stays at the line after the header.
  if (!entry) return;
  params::ReadBlock(
      file,
      {QuotedKey(u"      Alias", 15, [entry](const CString& parts) { ApplyFieldAlias(entry, parts); }),
       QuotedKey(u"      Format", 16, [entry](const CString& format) { entry->SetFormat(format); }),
       NumberKey(u"      Flags", 14, [entry](int32_t n) { entry->SetFlags(n); }),
       NumberKey(u"      Width", 14, [entry](int32_t n) { entry->SetWidth(n); }), kEntryEnd},
      true);
}

void CLayerView::ExportParameters(gnxsys::CTextFile& file) {
  if (m_Sublayers.IsExist())
    for (uint32_t i = 0; i < m_Sublayers->GetCount(); ++i) m_Sublayers->GetAt(i)->ExportParameters(file);
  CString text(u"Layer : '");
  text.Append(TableName(GetTable()));
  text.Append(u"'\n");
  if (m_Alias.IsExist()) {
    text.Append(u"  Alias : '");
    text.Append(JoinedParts([this](CString& part, int i) { GetAlias(part, i); }));
    text.Append(u"'\n");
  }
  Write(file, text);
  // The header is already in the file at this point. Fields and tools write to the file directly,
  // so text held back until later would land behind them.
  ExportFieldsParameters(file);
  m_Tools.ExportParameters(file);
  CLayer* layer = GetLayer();
  text.Clear();
  if (CField* field = layer ? layer->GetInscriptionField() : nullptr) {
    // This prefix is 23 characters long, the position ImportParameters takes the name from.
    text.Append(u"  Inscription field : '");
    text.Append(field->GetNameText());
    text.Append(u"'\n");
  }
  // The number starts at index 10, where the import expects it, so the blanks and the colon are
  // part of the format.
  text.Append(CString::Format("  Flags : %d\nEndBlock\n\n", m_Flags));
  Write(file, text);
}

// --- XML form ---

void CLayerView::ExportParametersEx(gnxsys::CTextFile& file) {
  if (m_Sublayers.IsExist())
    for (uint32_t i = 0; i < m_Sublayers->GetCount(); ++i) m_Sublayers->GetAt(i)->ExportParametersEx(file);
  CString text(u"  <Layer name='");
  // Escaped gets true for text inside an attribute and false for text between tags, here and in
  // the other XML writers below.
  text.Append(Escaped(TableName(GetTable()), true));
  text.Append(u"'>\n");
  if (m_Alias.IsExist()) {
    text.Append(u"    <Alias> ");
    text.Append(Escaped(JoinedParts([this](CString& part, int i) { GetAlias(part, i); }), false));
    text.Append(u" </Alias>\n");
  }
  Write(file, text);
  ExportFieldsParameters(file);
  m_Tools.ExportParametersEx(file);
  CLayer* layer = GetLayer();
  text.Clear();
  if (CField* field = layer ? layer->GetInscriptionField() : nullptr) {
    text.Append(u"    <Inscription_field> ");
    text.Append(Escaped(field->GetNameText(), false));
    text.Append(u"</Inscription_field>\n");
  }
  text.Append(CString::Format("    <Flags> %d </Flags>\n  </Layer>\n", m_Flags));
  Write(file, text);
}

void CLayerView::ExportFieldsParameters(gnxsys::CTextFile& file) {
  Write(file, CString(u"    <Fields>\n"));
  // A view without a field list still writes the Fields element, with nothing in it.
  const uint32_t count = m_Fields.IsExist() ? m_Fields->GetCount() : 0;
  for (uint32_t i = 0; i < count; ++i) {
    CFieldInfo* entry = m_Fields->GetAt(i);
    if (!entry) continue;
    const CString alias = JoinedParts([entry](CString& part, int i) { entry->GetAlias(part, i, false); });
    CString text(u"      <Field name='");
    text.Append(Escaped(entry->GetFieldName(), true));
    text.Append(u"'\n        alias ='");
    text.Append(Escaped(alias, true));
    text.Append(u"'\n        format='");
    text.Append(Escaped(*entry->GetFormat(), true));
    text.Append(CString::Format("'\n        flags='%d'\n        width='%d' >\n      </Field>\n", entry->GetFlags(),
                                entry->GetWidth()));
    Write(file, text);
  }
  Write(file, CString(u"    </Fields>\n"));
}

void CLayerView::ImportXmlParameters(CAnyObject* node) {
  int32_t met = 0;
  // The tool of the kind reads its element; the kind counts as met.
  auto tool = [&](const char16_t* name, int32_t kind, void (*read)(CGeoTool*, CAnyObject*)) {
    // The reader is a plain function pointer, which the lambdas below can become because they
    // capture nothing.
    return TChild{name, [this, &met, kind, read](CAnyObject* child) {
                    met |= kind;
                    read(m_Tools.GetTool(kind, true), child);
                  }};
  };
  // The casts are unchecked, so the kind on each line must be the one whose tool has the class
  // named in the cast. The kPoint tool is called Point_tool here and "  Icon" in the text form.
  params::ReadChildren(
      node, this,
      {TChild{u"Alias", [this](CAnyObject* child) { ApplyAlias(Text(child, this, u"GetValue")); }},
       TChild{u"Fields", [this](CAnyObject* child) { ImportXmlFieldsParameters(child); }},
       tool(u"Area_tool", CGeoTools::kArea,
            [](CGeoTool* t, CAnyObject* c) { static_cast<CAreaTool*>(t)->ImportParametersEx(c); }),
       tool(u"Line_tool", CGeoTools::kLine,
            [](CGeoTool* t, CAnyObject* c) { static_cast<CLineTool*>(t)->ImportParametersEx(c); }),
       tool(u"Label_tool", CGeoTools::kLabel,
            [](CGeoTool* t, CAnyObject* c) { static_cast<CLabelTool*>(t)->ImportParametersEx(c); }),
       tool(u"Point_tool", CGeoTools::kPoint,
            [](CGeoTool* t, CAnyObject* c) { static_cast<CPointTool*>(t)->ImportParametersEx(c); }),
       tool(u"Inscription_tool", CGeoTools::kInscription,
            [](CGeoTool* t, CAnyObject* c) { static_cast<CInscriptionTool*>(t)->ImportParametersEx(c); }),
       TChild{u"Inscription_field",
              [this](CAnyObject* child) { ApplyInscriptionField(Text(child, this, u"GetValue")); }},
       TChild{u"Flags", [this](CAnyObject* child) { ApplyFlags(Number(Text(child, this, u"GetValue").GetBuffer())); }}},
      true);
  FinishToolBlocks(met);
}

void CLayerView::ImportXmlFieldsParameters(CAnyObject* node) {
  std::vector<CPtr<CFieldInfo>> named;
  params::ForEachChild(node, this, [&](CAnyObject* child) {
    params::Guarded([&] {
      CString name;
      // This return leaves only the inner function: an element without a name is passed over. The
      // element's own tag is not compared, the name attribute alone decides.
      if (!Attribute(child, this, u"name", name)) return;
      if (CFieldInfo* entry = GetField(name.GetBuffer())) {
        Remember(named, entry);
        ImportXmlFieldParameters(entry, child);
      }
    });
  });
  MoveToFront(named);
}

void CLayerView::ImportXmlFieldParameters(CFieldInfo* entry, CAnyObject* node) {
  if (!entry) return;
  CString value;
  auto has = [&](const char16_t* attribute) {
    // The string is shared by the four attributes and emptied first, so no value is carried over
    // from the one before.
    value.Clear();
    return Attribute(node, this, attribute, value);
  };
  // An attribute that is absent leaves its setting as it was, so a file may give only some of
  // them.
  if (has(u"alias")) ApplyFieldAlias(entry, value);
  if (has(u"format")) entry->SetFormat(value);
  if (has(u"flags")) entry->SetFlags(Number(value.GetBuffer()));
  if (has(u"width")) entry->SetWidth(Number(value.GetBuffer()));
}

}  // namespace gnx
