// The GNML handlers' checks, and the handlers of scopes, types and alias languages.
#include "gnx/gnml_events.h"

#include "gnml_words.h"
#include "gnx/metadata_link.h"
#include "gnx/type.h"

namespace gnx {

using gnml::Context;
using gnml::IsCoded;

namespace {
// The %S takes the rejected type name.
constexpr char16_t kUnknownType[] = u"Unknown type: %S";
// Names with this prefix pass the type check without any lookup.
constexpr char16_t kSystemNamespace[] = u"gnxsys::";

// The checks look classes up as the executions do: through the server's libraries,
// or the class registry while no server answers.
CClass* FindRegisteredClass(CQuery* query, const char16_t* name) {
  // An empty name gives null without asking the context.
  return CString::IsEmpty(name) ? nullptr : Context(query)->IsCurrClass(name);
}

bool IsStructure(const char16_t* name) {
  IMetadataRegistry* registry = GetMetadataRegistry();
  // A missing registry, a missing structure list and an empty list all count as "not a structure".
  CDictionary<CInteger>* structures = registry ? registry->GetStructureRegistry() : nullptr;
  return structures && !structures->IsEmpty() && structures->IsExist(CString(name));
}

bool StartsWith(const char16_t* text, const char16_t* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (*text != *prefix) return false;
  return true;
}

// The checks that flag a word outside its list of words, accepting it all the same.
bool FlagUnless(bool wordIsRight, CLanguageEvent::TStyle& style) {
  // Only the style is changed; a word that is right leaves whatever style the caller set.
  if (!wordIsRight) style = CLanguageEvent::StyleError;
  return true;
}

// Parent and associated class: an empty word passes; a name no class has is flagged;
// only an identifier matches.
bool CheckClassWord(CQuery* query, const char16_t* text, CLanguageEvent::TStyle& style) {
  if (CString::IsEmpty(text)) return true;
  // An unknown but well-formed name is flagged and still matches, whereas a word that is no
  // identifier ends the match in the line below.
  if (!FindRegisteredClass(query, text)) style = CLanguageEvent::StyleError;
  return CString::IsIdentifier(text);
}
}  // namespace

// --- scopes ---

bool CGNMLAccess::OnExecute(CQuery* query, const char16_t* text) {
  // kNotCoded doubles as the fallback, so a word outside the list leaves the current access as it
  // was.
  int32_t access = gnml::CodeOf(gnml::kAccessWords, text, gnml::kNotCoded);
  if (access != gnml::kNotCoded) Context(query)->SetAccess(static_cast<CAnyMetadata::TAccess>(access));
  return true;
}

// --- class attributes ---

bool CGNMLClassVersion::OnCheck(CQuery*, const char16_t* text, TStyle& style) {
  // "1.0.1" passes and "1.0b" is flagged, though both match. An empty version passes as well,
  // since the loop never runs.
  bool digitsAndDots = true;
  for (const char16_t* at = text; *at; ++at)
    if (!CString::IsDigit(*at) && *at != u'.') digitsAndDots = false;
  return FlagUnless(digitsAndDots, style);
}

bool CGNMLClassParent::OnCheck(CQuery* query, const char16_t* text, TStyle& style) {
  return CheckClassWord(query, text, style);
}

bool CGNMLClassAssociation::OnCheck(CQuery* query, const char16_t* text, TStyle& style) {
  return CheckClassWord(query, text, style);
}

bool CGNMLOriginField::OnCheck(CQuery*, const char16_t* text, TStyle&) {
  // The origin field is checked for its form only; whether such a field exists is not asked here.
  return CString::IsEmpty(text) || CString::IsIdentifier(text);
}

bool CGNMLDestField::OnCheck(CQuery* query, const char16_t* text, TStyle&) {
  // The destination class's fields are not known while matching: only a word that
  // names a class itself has to be an identifier.
  return CString::IsEmpty(text) || !FindRegisteredClass(query, text) || CString::IsIdentifier(text);
}

// --- types ---

bool CGNMLTypeName::OnCheck(CQuery* query, const char16_t* text, TStyle& style) {
  CLanguageContext* context = Context(query);
  // Being registered is not enough: the name must be an identifier too. Qualified names such as
  // those under gnxsys:: get in through the list below instead.
  bool known =
      (FindRegisteredClass(query, text) || IsStructure(text) || CType::IsDomain(text)) && CString::IsIdentifier(text);
  // Besides known types this lets through an empty word, the class now being described, so that it
  // can refer to itself, and the bare words class and struct.
  bool accepted = known || CString::IsEmpty(text) || gnml::IsCurrentClassName(context, text) ||
                  CString::IsEqual(text, u"class", true) || CString::IsEqual(text, u"struct", true) ||
                  StartsWith(text, kSystemNamespace);
  // An unknown name is refused only while the nesting is 1. There "Foo" leaves "Unknown type: Foo"
  // as the query's error and ends the match; at any other nesting it is accepted and pushed like
  // the rest.
  if (!accepted && context->GetTypeNesting() == 1) {
    *query->GetError() = CString::Format(kUnknownType, text);
    style = StyleError;
    return false;
  }
  // Comes after the refusal, so a rejected name is never pushed. CGNMLTypeDelimiter::OnCheck takes
  // the entry off again when the type closes.
  context->PushCheckedType(text);
  return true;
}

bool CGNMLTypeName::OnExecute(CQuery* query, const char16_t* text) {
  CLanguageContext* context = Context(query);
  // The nesting is compared before the push, so the flag describes the state the new type is
  // entered in. The type pushed here is the current one that the namespace, style and const
  // handlers fill in, so the name has to be executed before them.
  CType* type = context->PushType(context->GetTypeNesting() == 1);
  type->GetName()->SetBuffer(text);
  return true;
}

bool CGNMLTypeNamespace::OnCheck(CQuery*, const char16_t* text, TStyle& style) {
  // Flags a namespace that is no identifier but lets it match.
  return FlagUnless(CString::IsIdentifier(text), style);
}

bool CGNMLTypeNamespace::OnExecute(CQuery* query, const char16_t* text) {
  // Writes into the current type's own string, so nothing has to be set back afterwards.
  Context(query)->GetCurrType(true)->GetNamespace()->SetBuffer(text);
  return true;
}

bool CGNMLTypeStyle::OnCheck(CQuery*, const char16_t* text, TStyle& style) {
  return FlagUnless(IsCoded(gnml::kTypeStyles, text), style);
}

bool CGNMLTypeStyle::OnExecute(CQuery* query, const char16_t* text) {
  int32_t value = gnml::CodeOf(gnml::kTypeStyles, text, gnml::kNotCoded);
  // An unlisted style was already flagged by the check; here it is skipped and the type keeps the
  // style it had.
  if (value != gnml::kNotCoded) Context(query)->GetCurrType(true)->SetStyle(static_cast<CType::TStyle>(value));
  return true;
}

bool CGNMLTypeConst::OnCheck(CQuery*, const char16_t* text, TStyle& style) {
  return FlagUnless(IsCoded(gnml::kBooleans, text), style);
}

bool CGNMLTypeConst::OnExecute(CQuery* query, const char16_t* text) {
  // IsTrue decides the value, and the flag is set on each execution, to false as well as to true.
  Context(query)->GetCurrType(true)->SetConst(gnml::IsTrue(text));
  return true;
}

bool CGNMLTypeDelimiter::OnCheck(CQuery* query, const char16_t*, TStyle&) {
  // Checking and executing keep separate stacks: this one pops what was pushed while matching, and
  // OnExecute below pops the types that are really built. A change to one push needs the same
  // change in its pop.
  Context(query)->PopCheckedType();
  return true;
}

bool CGNMLTypeDelimiter::OnExecute(CQuery* query, const char16_t*) {
  // Makes the enclosing type current again, so it must run after all handlers that fill in the
  // inner type.
  Context(query)->PopType();
  return true;
}

// --- fields, parameters and aliases ---

bool CGNMLFieldName::OnCheck(CQuery*, const char16_t* text, TStyle& style) {
  // Parameter names come through here too, because the grammar gives gxm_param_name the same
  // handler.
  return FlagUnless(CString::IsIdentifier(text), style);
}

bool CGNMLFieldAlias::OnCheck(CQuery*, const char16_t*, TStyle&) { return true; }

bool CGNMLLangID::OnCheck(CQuery*, const char16_t*, TStyle&) { return true; }

bool CGNMLLangID::OnExecute(CQuery* query, const char16_t* text) {
  // The language goes into the context's current string, not into a member of the handler, so it
  // is there for whatever handler asks the context next.
  Context(query)->GetCurrentString()->SetBuffer(text);
  return true;
}

bool CGNMLFieldStyle::OnCheck(CQuery*, const char16_t* text, TStyle& style) {
  // The accepted words are those in gnml::kFieldStyles; another one is flagged but does not stop
  // the match.
  return FlagUnless(IsCoded(gnml::kFieldStyles, text), style);
}

// Any text matches and is never flagged.
bool CGNMLDBFieldType::OnCheck(CQuery*, const char16_t*, TStyle&) { return true; }

bool CGNMLFieldCalculated::OnCheck(CQuery*, const char16_t* text, TStyle& style) {
  return FlagUnless(IsCoded(gnml::kBooleans, text), style);
}

bool CGNMLFieldChild::OnCheck(CQuery*, const char16_t* text, TStyle& style) {
  return FlagUnless(IsCoded(gnml::kBooleans, text), style);
}

// --- methods ---

bool CGNMLMethodName::OnCheck(CQuery*, const char16_t* text, TStyle& style) {
  // An empty method name passes unflagged; a filled one that is no identifier is flagged and still
  // matches.
  return FlagUnless(CString::IsEmpty(text) || CString::IsIdentifier(text), style);
}

bool CGNMLMethodStyle::OnCheck(CQuery*, const char16_t* text, TStyle& style) {
  // Uses the method list, so a word allowed for a field is not thereby allowed for a method.
  return FlagUnless(IsCoded(gnml::kMethodStyles, text), style);
}

bool CGNMLMethodConst::OnCheck(CQuery*, const char16_t* text, TStyle& style) {
  return FlagUnless(IsCoded(gnml::kBooleans, text), style);
}

bool CGNMLMethodAbstract::OnCheck(CQuery*, const char16_t* text, TStyle& style) {
  return FlagUnless(IsCoded(gnml::kBooleans, text), style);
}

}  // namespace gnx
