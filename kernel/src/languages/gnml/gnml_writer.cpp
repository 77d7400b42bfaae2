// The GNML writers: types, fields, methods and classes back into descriptor text.
//
// Values stand between single quotes and are written unchanged (no escaping). A value
// that holds a single quote and no double quote is written between double quotes
// instead, so that it reads back; the text of every other value is the same either way.
#include "gnml_writer.h"

#include "gnx/field.h"
#include "gnx/gnml.h"
#include "gnx/object.h"

namespace gnx {

namespace gnml {

namespace {
constexpr uint32_t kReserved = 16384;
constexpr char16_t kLineEnd[] = u"\r\n";
constexpr const char16_t* kTypeStyles[] = {u"", u" style='out'", u" style='ref'"};
constexpr const char16_t* kFieldStyles[] = {u"", u" style='static'", u" style='mutable'"};
constexpr const char16_t* kLanguageCodes[] = {u"ru", u"ua", u"en"};

template <size_t N>
const char16_t* Piece(const char16_t* const (&pieces)[N], int32_t value) {
  return value >= 0 && static_cast<size_t>(value) < N ? pieces[value] : u"";
}
}  // namespace

CString NewText() {
  CString text;
  text.Reserve(kReserved);
  return text;
}

CString Quoted(const char16_t* value) {
  const char16_t* text = value ? value : u"";
  char16_t quote = CString::IsExist(text, u'\'') && !CString::IsExist(text, u'"') ? u'"' : u'\'';
  CString out(quote, 1);
  out += text;
  out += quote;
  return out;
}

CString Attribute(const char16_t* name, const char16_t* value) {
  CString out(u" ");
  out += name;
  out += u"=";
  out += Quoted(value);
  return out;
}

CString Indented(const CString& text, uint32_t indent) {
  CString out(text);
  out.Shift(indent);
  return out;
}

CString Framed(const CString& text) {
  if (!text.IsMultiline()) return text;
  CString inner(text);
  inner.Trim();
  CString out(kLineEnd);
  out += Indented(inner, kIndent);
  out += kLineEnd;
  return out;
}

const char16_t* LanguageCode(int32_t language) { return Piece(kLanguageCodes, language); }
const char16_t* TypeStylePiece(int32_t style) { return Piece(kTypeStyles, style); }
const char16_t* FieldStylePiece(int32_t style) { return Piece(kFieldStyles, style); }

}  // namespace gnml

CString CGNML::GetSource(CType* item) {
  if (!item) return CString();
  CString text = gnml::NewText();
  text += u"<type name=";
  text += gnml::Quoted(item->GetName()->GetBuffer());
  text += gnml::TypeStylePiece(item->GetStyle());
  if (item->GetConst()) text += u" const='true'";
  CString* space = item->GetNamespace();
  if (!space->IsEmpty()) text += gnml::Attribute(u"namespace", space->GetBuffer());
  uint32_t count = item->GetArgumentCount();
  if (count == 0) {
    text += u"/>";
    return text;
  }
  text += u">\r\n";
  for (uint32_t i = 0; i < count; ++i) {
    CString argument = GetSource(item->GetArgument(i));
    argument.TrimRight();
    text += gnml::Indented(argument, gnml::kIndent);
    text += u"\r\n";
  }
  text += u"</type>";
  return text;
}

CString CGNML::GetSource(CField* item) {
  if (!item) return CString();
  CString text = gnml::NewText();
  text += u"<field name=";
  text += gnml::Quoted(item->GetName()->GetBuffer());
  text += gnml::FieldStylePiece(item->GetStyle());
  CString types = item->GetDBType();
  if (!types.IsEmpty()) text += gnml::Attribute(u"db_type", types.GetBuffer());
  if (item->GetCalculated()) text += u" calculated='true'";
  text += u">";
  CString alias;
  item->GetAlias(alias, kCurrentLanguage, true);
  if (!alias.IsEmpty() && !alias.IsEqual(*item->GetName(), true)) {
    text += u"<alias lang_id='";
    text += gnml::LanguageCode(CAnyObject::GetLangID());
    text += u"' value=";
    text += gnml::Quoted(alias.GetBuffer());
    text += u"/>";
  }
  text += gnml::Framed(GetSource(item->GetType()));
  text += u"</field>";
  return text;
}

}  // namespace gnx
