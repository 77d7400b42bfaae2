// The GNML handlers that fill the class being described: its attributes, parent,
// association, fields and methods.
#include "gnml_words.h"
#include "gnx/association.h"
#include "gnx/class.h"
#include "gnx/gnml_events.h"
#include "gnx/method.h"
#include "gnx/object.h"

namespace gnx {

using gnml::Context;

namespace {
// Matched with case, so only this exact spelling takes the root branch of the class name check.
constexpr char16_t kRootClass[] = u"CAnyObject";
constexpr char16_t kChildNode[] = u"CHILD_NODE";

// The result is used without a null test, here and in the handlers below. Code that must cope with
// no class being described passes false instead and tests for null.
CClass* CurrentClass(CQuery* query) { return Context(query)->GetCurrClass(true); }
CField* CurrentField(CQuery* query) { return Context(query)->GetCurrField(); }
CMethod* CurrentMethod(CQuery* query) { return Context(query)->GetCurrMethod(); }
CVersion* CurrentVersion(CQuery* query) { return CurrentClass(query)->GetVersion(); }

// A registered class that has class arguments stands as it is: it goes to the result
// and is never described anew. True when that happened.
bool TakeClassWithArguments(CQuery* query, const char16_t* name) {
  CClass* existing = Context(query)->IsCurrClass(name);
  // An unknown name and a known class without arguments both give false, and the caller then goes
  // on to name the class being described.
  if (!existing || existing->GetArguments()->IsEmpty()) return false;
  query->GetResult()->Append(existing);
  return true;
}
}  // namespace

bool gnml::IsCurrentClassName(CLanguageContext* context, const char16_t* text) {
  // Passing false allows for no class being described; the answer is then false rather than a
  // failure on a null pointer.
  CClass* described = context->GetCurrClass(false);
  return described && described->GetName()->IsEqual(text, true);
}

// --- the class ---

bool CGNMLClassName::OnCheck(CQuery* query, const char16_t* text, TStyle&) {
  // False refuses the word: CheckWord hands it back to MatchCommand, which then does not consume
  // the word for this element.
  if (TakeClassWithArguments(query, text)) return false;
  CLanguageContext* context = Context(query);
  // The root gets a fresh object and no name yet; OnExecute names it. Any other name goes straight
  // to the class being described.
  if (CString::IsEqual(text, kRootClass, true))
    context->SetCurrClass(new CClass);  // the root has no parent
  else
    context->GetCurrClass(true)->SetName(text);
  return CString::IsIdentifier(text);
}

bool CGNMLClassName::OnExecute(CQuery* query, const char16_t* text) {
  if (TakeClassWithArguments(query, text)) return false;
  // For the root class this is where the name arrives, since OnCheck only made the object.
  CurrentClass(query)->SetName(text);
  return true;
}

bool CGNMLClassTitle::OnExecute(CQuery* query, const char16_t* text) {
  CurrentClass(query)->GetTitle()->SetBuffer(text);
  return true;
}

bool CGNMLClassDescription::OnExecute(CQuery* query, const char16_t* text) {
  CurrentClass(query)->GetDescription()->SetBuffer(text);
  return true;
}

bool CGNMLClassModule::OnExecute(CQuery* query, const char16_t* text) {
  CurrentClass(query)->GetModule()->SetBuffer(text);
  return true;
}

bool CGNMLClassPackage::OnExecute(CQuery* query, const char16_t* text) {
  CurrentClass(query)->SetPackage(text);
  return true;
}

bool CGNMLClassDesigner::OnExecute(CQuery* query, const char16_t* text) {
  CurrentVersion(query)->GetDesigner()->SetBuffer(text);
  return true;
}

bool CGNMLClassCreator::OnExecute(CQuery* query, const char16_t* text) {
  CurrentVersion(query)->GetCreator()->SetBuffer(text);
  return true;
}

bool CGNMLClassCopyright::OnExecute(CQuery* query, const char16_t* text) {
  CurrentVersion(query)->GetCopyright()->SetBuffer(text);
  return true;
}

bool CGNMLClassSupportInfo::OnExecute(CQuery* query, const char16_t* text) {
  CurrentVersion(query)->GetSupportInfo()->SetBuffer(text);
  return true;
}

bool CGNMLClassContactInfo::OnExecute(CQuery* query, const char16_t* text) {
  CurrentVersion(query)->GetContactInfo()->SetBuffer(text);
  return true;
}

bool CGNMLClassPlatform::OnExecute(CQuery* query, const char16_t* text) {
  CurrentVersion(query)->GetPlatform()->SetBuffer(text);
  return true;
}

bool CGNMLClassVersion::OnExecute(CQuery* query, const char16_t* text) {
  // The version goes in as one whole text through a setter; the writer gets it back as text from
  // GetVersion.
  CurrentVersion(query)->SetVersion(text);
  return true;
}

bool CGNMLClassParent::OnExecute(CQuery* query, const char16_t* text) {
  CLanguageContext* context = Context(query);
  // The parent is looked up before the described class is asked for, so an unknown name touches
  // nothing.
  CClass* parent = context->IsCurrClass(text);
  if (!parent) return true;  // an empty word or an unknown class sets nothing
  CClass* described = context->GetCurrClass(true);
  described->SetParent(parent);
  // The access is the one in force in the context at this moment, so the enclosing section must
  // have set it already. With 2, PUBLIC in kAccessWords, the writer puts the parent in a public
  // section.
  described->SetInheritanceAccess(static_cast<CAnyMetadata::TAccess>(context->GetAccess()));
  return true;
}

// --- fields and parameters ---

bool CGNMLFieldName::OnExecute(CQuery* query, const char16_t* text) {
  CurrentField(query)->GetName()->SetBuffer(text);
  return true;
}

// The text is the alias itself. Its language comes from the context's current string, which must
// be filled before this handler runs: "ua" becomes "UA" and gives 1.
bool CGNMLFieldAlias::OnExecute(CQuery* query, const char16_t* text) {
  // An unknown language code counts as the active one.
  CString code = CString::Upper(Context(query)->GetCurrentString()->GetBuffer());
  TLangID language = gnml::CodeOf(gnml::kLanguages, code.GetBuffer(), CAnyObject::GetLangID());
  CurrentField(query)->SetAlias(CString(text), language);
  return true;
}

bool CGNMLFieldStyle::OnExecute(CQuery* query, const char16_t* text) {
  int32_t style = gnml::CodeOf(gnml::kFieldStyles, text, gnml::kNotCoded);
  // "STATIC" gives 1. A word outside the table gives -1, which must not be cast to a style, so the
  // field keeps the one it has.
  if (style != gnml::kNotCoded) CurrentField(query)->SetStyle(static_cast<CField::TStyle>(style));
  return true;
}

bool CGNMLDBFieldType::OnExecute(CQuery* query, const char16_t* text) {
  CurrentField(query)->SetDBType(text);
  return true;
}

bool CGNMLFieldCalculated::OnExecute(CQuery* query, const char16_t* text) {
  // Only TRUE, in any case, has an effect; another word leaves the flag as it is and does not
  // clear it.
  if (gnml::IsTrue(text)) CurrentField(query)->SetCalculated(true);
  return true;
}

bool CGNMLFieldChild::OnExecute(CQuery* query, const char16_t* text) {
  // The mark is kept as a database type, so the writer gives it out through db_type and not as an
  // attribute of its own.
  if (gnml::IsTrue(text)) CurrentField(query)->SetDBType(kChildNode);
  return true;
}

bool CGNMLFieldDefault::OnExecute(CQuery* query, const char16_t* text) {
  CurrentField(query)->GetDefault()->SetBuffer(text);
  return true;
}

bool CGNMLFieldDelimiter::OnExecute(CQuery* query, const char16_t*) {
  // From here on CurrentField gives the new field, so the name, alias and style handlers no longer
  // touch the previous one.
  Context(query)->NewField();
  return true;
}

// --- methods ---

bool CGNMLMethodName::OnExecute(CQuery* query, const char16_t* text) {
  CurrentMethod(query)->GetName()->SetBuffer(text);
  return true;
}

bool CGNMLMethodStyle::OnExecute(CQuery* query, const char16_t* text) {
  int32_t style = gnml::CodeOf(gnml::kMethodStyles, text, gnml::kNotCoded);
  // The values double as indexes into the writer's style table: "CONSTRUCTOR" is 4 in both.
  if (style != gnml::kNotCoded) CurrentMethod(query)->SetStyle(static_cast<CMethod::TStyle>(style));
  return true;
}

bool CGNMLMethodConst::OnExecute(CQuery* query, const char16_t* text) {
  // Unlike the calculated flag of a field, this one is written for every word, so anything but
  // TRUE clears it.
  CurrentMethod(query)->SetConst(gnml::IsTrue(text));
  return true;
}

bool CGNMLMethodAbstract::OnExecute(CQuery* query, const char16_t* text) {
  CurrentMethod(query)->SetAbstract(gnml::IsTrue(text));
  return true;
}

bool CGNMLMethodDelimiter::OnExecute(CQuery* query, const char16_t*) {
  CLanguageContext* context = Context(query);
  // Parameters are filled through the current field too, so it is renewed along with the method;
  // otherwise the next method would start on the last parameter of this one.
  context->NewField();
  context->NewMethod();
  return true;
}

// --- the association ---
// The class names are resolved while executing; the field names only at termination,
// once every field of the class exists, whatever the order of the elements.

bool CGNMLClassAssociation::OnExecute(CQuery* query, const char16_t* text) {
  CLanguageContext* context = Context(query);
  CClass* destination = context->IsCurrClass(text);
  if (!destination) return true;  // an empty word or an unknown class sets nothing
  CClass* described = context->GetCurrClass(true);
  // The association is asked for only once the destination is known, so an unknown class does not
  // leave a half-filled one behind.
  CAssociation* association = described->GetAssociation();
  association->SetOriginClass(described);
  association->SetDestinationClass(destination);
  return true;
}

bool CGNMLOriginField::OnTerminate(CQuery* query, const char16_t* text) {
  CClass* described = Context(query)->GetCurrClass(false);
  if (!described || CString::IsEmpty(text)) return true;
  // A name that matches no field leaves the origin unset, and WriteAssociation then writes no
  // related_with line.
  if (CField* origin = described->GetField(CString(text))) described->GetAssociation()->SetOriginField(origin);
  return true;
}

bool CGNMLDestField::OnTerminate(CQuery* query, const char16_t* text) {
  CClass* described = Context(query)->GetCurrClass(false);
  // The reference is tested first because GetAssociation is meant for a class that is to have an
  // association.
  if (!described || CString::IsEmpty(text) || !described->GetAssociationRef().IsExist()) return true;
  CAssociation* association = described->GetAssociation();
  CClass* destination = association->GetDestinationClass();
  if (!destination) return true;
  // The field is sought in the destination class, not in the one being described.
  if (CField* field = destination->GetField(CString(text))) association->SetDestinationField(field);
  return true;
}

}  // namespace gnx
