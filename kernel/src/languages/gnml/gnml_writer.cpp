// The GNML writers: types, fields, methods and classes back into descriptor text.
//
// Values stand between single quotes and are written unchanged (no escaping). A value
// that holds a single quote and no double quote is written between double quotes
// instead, so that it reads back; the text of every other value is the same either way.
#include "gnml_writer.h"

#include "gnx/association.h"
#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/gnml.h"
#include "gnx/method.h"
#include "gnx/object.h"

namespace gnx {

namespace gnml {

namespace {
// Room asked for up front, so that the many small appends below seldom have to grow the text.
constexpr uint32_t kReserved = 16384;
constexpr char16_t kLineEnd[] = u"\r\n";
// Indexed by the style number, so the order must follow kTypeStyles in gnml_words.h: IN 0, OUT 1,
// REF 2. The plain style is empty, and the others start with a space because they are appended
// right after the quoted name.
constexpr const char16_t* kTypeStyles[] = {u"", u" style='out'", u" style='ref'"};
constexpr const char16_t* kFieldStyles[] = {u"", u" style='static'", u" style='mutable'"};
// The order must match kLanguages in gnml_words.h, where RU is 0, UA is 1 and EN is 2.
constexpr const char16_t* kLanguageCodes[] = {u"ru", u"ua", u"en"};
constexpr const char16_t* kMethodStyles[] = {u"",
                                             u" style='inline'",
                                             u" style='virtual'",
                                             u" style='static'",
                                             u" style='constructor'",
                                             u" style='destructor'"};
// Indexed by access, in the order of kAccessWords: 2 opens a public section. The closing tags must
// keep the same order, or a section would end with another one's tag.
constexpr const char16_t* kOpeningTags[] = {u"\r\n   <private>\r\n", u"\r\n   <protected>\r\n",
                                            u"\r\n   <public>\r\n", u"\r\n   <published>\r\n"};
constexpr const char16_t* kClosingTags[] = {u"   </private>\r\n", u"   </protected>\r\n", u"   </public>\r\n",
                                            u"   </published>\r\n"};

// The table size is deduced, so the limit follows the table when entries are added. With three
// entries, 2 gives the last one, while 3 and -1 give an empty text.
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
  // A value such as it's goes between double quotes, because a single quote inside would end it
  // early. One that holds only double quotes stays between single ones.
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
  // Shift changes the text in place, so it works on a copy and the caller's text stays as it was.
  CString out(text);
  out.Shift(indent);
  return out;
}

CString Framed(const CString& text) {
  if (!text.IsMultiline()) return text;
  CString inner(text);
  // Trimmed before indenting: the other way round, the trim would eat the first line's indent. It
  // also drops the line break that starts a method body with parameters but no type.
  inner.Trim();
  CString out(kLineEnd);
  out += Indented(inner, kIndent);
  out += kLineEnd;
  return out;
}

const char16_t* LanguageCode(int32_t language) { return Piece(kLanguageCodes, language); }
const char16_t* TypeStylePiece(int32_t style) { return Piece(kTypeStyles, style); }
const char16_t* FieldStylePiece(int32_t style) { return Piece(kFieldStyles, style); }
const char16_t* MethodStylePiece(int32_t style) { return Piece(kMethodStyles, style); }
const char16_t* OpeningTag(int32_t access) { return Piece(kOpeningTags, access); }
const char16_t* ClosingTag(int32_t access) { return Piece(kClosingTags, access); }

}  // namespace gnml

// Recursive: each argument is written as a type element of its own. A null type gives an empty
// text, which lets the field and method writers pass their type on without a test.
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
  // Without arguments the element closes itself and stays on one line, which is what lets Framed
  // leave it in place.
  if (count == 0) {
    text += u"/>";
    return text;
  }
  text += u">\r\n";
  for (uint32_t i = 0; i < count; ++i) {
    CString argument = GetSource(item->GetArgument(i));
    argument.TrimRight();
    // The whole nested text is shifted at every level, so an argument of an argument ends up 6
    // spaces in.
    text += gnml::Indented(argument, gnml::kIndent);
    text += u"\r\n";
  }
  text += u"</type>";
  return text;
}

// The access is not part of this text; the class writer expresses it by the section the field
// stands in.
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
  // An alias that equals the name, case included, adds nothing and is left out.
  if (!alias.IsEmpty() && !alias.IsEqual(*item->GetName(), true)) {
    text += u"<alias lang_id='";
    // The code names the active language, the same one the alias was asked for above.
    text += gnml::LanguageCode(CAnyObject::GetLangID());
    text += u"' value=";
    text += gnml::Quoted(alias.GetBuffer());
    text += u"/>";
  }
  // A plain type stays on the field's line; a type with arguments spans several lines and gets
  // lines of its own.
  text += gnml::Framed(GetSource(item->GetType()));
  text += u"</field>";
  return text;
}

CString CGNML::GetSource(CMethod* item) {
  if (!item) return CString();
  // The body is built before the head because Framed has to see all of it to choose between one
  // line and several.
  CString body = gnml::NewText();
  body += GetSource(item->GetType());
  CArray<CField>* parameters = item->GetArguments();
  for (uint32_t i = 0; i < parameters->GetCount(); ++i) {
    CField* parameter = parameters->GetAt(i);
    if (!parameter) continue;
    // Each parameter starts with a line break, so a single one is enough to make the body
    // multiline. A method with a plain type and no parameters stays on one line.
    body += u"\r\n<param name=";
    body += gnml::Quoted(parameter->GetName()->GetBuffer());
    CString* value = parameter->GetDefault();
    if (!value->IsEmpty()) body += gnml::Attribute(u"default", value->GetBuffer());
    body += u"> ";
    body += GetSource(parameter->GetType());
    body += u" </param>";
  }
  CString text = gnml::NewText();
  text += u"<method name=";
  text += gnml::Quoted(item->GetName()->GetBuffer());
  text += gnml::MethodStylePiece(item->GetStyle());
  if (item->GetConst()) text += u" const='true'";
  if (item->GetAbstract()) text += u" abstract='true'";
  text += u">";
  text += gnml::Framed(body);
  text += u"</method>";
  return text;
}

namespace {
// One attribute of the class head on a line of its own.
void HeadAttribute(CString& text, const char16_t* name, const CString* value) {
  text += u"\r\n   ";
  text += name;
  text += u"=";
  text += gnml::Quoted(value ? value->GetBuffer() : u"");
}

// The related_with line, when the class's association has a destination class and
// an origin field; without a destination field to_field is empty, which reads back as
// none. Nothing is attached to a class that has no association.
void WriteAssociation(CString& text, CClass* item) {
  // Tested through the reference, so that writing a class does not change it.
  if (!item->GetAssociationRef().IsExist()) return;
  CAssociation* association = item->GetAssociation();
  CClass* destination = association->GetDestinationClass();
  CField* origin = association->GetOriginField();
  if (!destination || !origin) return;
  CField* target = association->GetDestinationField();
  text += u"      <related_with name=";
  text += gnml::Quoted(destination->GetName()->GetBuffer());
  text += u" by_field=";
  text += gnml::Quoted(origin->GetName()->GetBuffer());
  text += u" to_field=";
  text += gnml::Quoted(target ? target->GetName()->GetBuffer() : u"");
  text += u"/>\r\n";
}
}  // namespace

CString CGNML::GetSource(CClass* item) {
  if (!item) return CString();
  CString text = gnml::NewText();
  // 1. The head, every attribute written, empty ones too.
  text += u"<class\r\n   name=";
  text += gnml::Quoted(item->GetName()->GetBuffer());
  CVersion* version = item->GetVersion();
  HeadAttribute(text, u"title", item->GetTitle());
  HeadAttribute(text, u"description", item->GetDescription());
  HeadAttribute(text, u"designer", version->GetDesigner());
  HeadAttribute(text, u"creator", version->GetCreator());
  HeadAttribute(text, u"copyright", version->GetCopyright());
  HeadAttribute(text, u"supportinfo", version->GetSupportInfo());
  HeadAttribute(text, u"contactinfo", version->GetContactInfo());
  HeadAttribute(text, u"package", item->GetPackage());
  HeadAttribute(text, u"module", item->GetModule());
  HeadAttribute(text, u"platform", version->GetPlatform());
  // Held in a local because HeadAttribute takes a pointer to the text.
  CString dotted = version->GetVersion();
  HeadAttribute(text, u"version", &dotted);
  text += u">\r\n";
  // 2. Class arguments.
  CArray<CField>* arguments = item->GetArguments();
  if (!arguments->IsEmpty()) {
    text += u"\r\n   <arguments>";
    for (uint32_t i = 0; i < arguments->GetCount(); ++i) {
      text += u"\r\n";
      // Class arguments are fields and use the field writer. They stand 6 spaces in, one step
      // deeper than the arguments tag.
      text += gnml::Indented(GetSource(arguments->GetAt(i)), 2 * gnml::kIndent);
    }
    text += u"\r\n   </arguments>\r\n";
  }
  // 3. The parent in a section of its own, with the inheritance's access.
  if (CClass* parent = item->GetParent()) {
    int32_t access = item->GetInheritanceAccess();
    // Both tags come from the same access value, so they match; a number outside the table yields
    // neither.
    text += gnml::OpeningTag(access);
    text += u"      <parent name=";
    text += gnml::Quoted(parent->GetName()->GetBuffer());
    text += u"/>\r\n";
    WriteAssociation(text, item);
    text += gnml::ClosingTag(access);
  }
  // 4. Fields in runs of equal access.
  CArray<CField>* fields = item->GetFields();
  if (!fields->IsEmpty()) {
    // Starting from the first field's access avoids an empty section in front of it. A null first
    // entry has no access to give, so private stands in.
    int32_t current = fields->GetAt(0) ? fields->GetAt(0)->GetAccess() : CAnyMetadata::kPrivate;
    text += gnml::OpeningTag(current);
    for (uint32_t i = 0; i < fields->GetCount(); ++i) {
      CField* field = fields->GetAt(i);
      if (!field) continue;
      // The order of the fields is kept and nothing is sorted: accesses 2, 2, 0, 2 give a public
      // section with two fields, a private one and a second public one.
      if (field->GetAccess() != current) {
        text += gnml::ClosingTag(current);
        current = field->GetAccess();
        text += gnml::OpeningTag(current);
      }
      text += gnml::Indented(GetSource(field), 2 * gnml::kIndent);
      text += u"\r\n";
    }
    // The loop closes a section only when the access changes, so the last run is closed here.
    text += gnml::ClosingTag(current);
  }
  // 5.
  text += u"</class>";
  return text;
}

}  // namespace gnx
