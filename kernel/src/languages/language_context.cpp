/*
 * Holds what a statement is describing: the current class, field, method and table, the access in
 * force and a stack of nested types. The getters without a name make a missing class, field or
 * method and file a new member under its class or method, so the order of resets and gets decides
 * where things land. Checked types are first noted as plain records and become CType objects only
 * when the real stack is needed, which is why methods that use the stack or change the class
 * realize them first. The remaining code splits dotted names and looks tables up through the
 * language registry.
 */
#include "gnx/language_context.h"

#include <string>
#include <vector>

#include "gnx/class.h"
#include "gnx/database.h"
#include "gnx/language_registry.h"
#include "gnx/method.h"
#include "gnx/modificator.h"
#include "gnx/query.h"
#include "gnx/package.h"
#include "gnx/registry_host.h"
#include "gnx/subtable.h"
#include "gnx/table_view.h"

namespace gnx {

GNX_MEMBER_TABLE(CLanguageContext) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CLanguageContext, m_CurrentString), GNX_MEMBER(CLanguageContext, m_CurrentFloat),
      GNX_MEMBER(CLanguageContext, m_CurrentInteger), GNX_MEMBER(CLanguageContext, m_CurrTypes),
      GNX_MEMBER(CLanguageContext, m_Access),         GNX_MEMBER(CLanguageContext, m_CurrentObject),
      GNX_MEMBER(CLanguageContext, m_CurrTable),      GNX_MEMBER(CLanguageContext, m_CurrClass),
      GNX_MEMBER(CLanguageContext, m_CurrMethod),     GNX_MEMBER(CLanguageContext, m_CurrField),
      GNX_MEMBER(CLanguageContext, m_WorkFilter),     GNX_MEMBER(CLanguageContext, m_Nesting),
      GNX_PHANTOM(m_QueryContext)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

CLanguageContext::CLanguageContext() : CLanguageContext(nullptr) {}

CLanguageContext::CLanguageContext(CAnyObject* owner)
    : m_CurrentFloat(0),
      m_CurrentInteger(0),
      m_Access(kNoAccess),
      m_Nesting(0),
      m_TypeNesting(0),
      m_OwnerObject(owner) {}

CLanguageContext::~CLanguageContext() = default;

int32_t CLanguageContext::GetNesting() { return m_Nesting; }

// The level is stored as 0 and becomes 1 on this first read. PushCheckedType relies on that: its
// first push goes from 1 to 2, so the next one sees a level above 1 and is linked as an argument.
int32_t CLanguageContext::GetTypeNesting() {
  if (m_TypeNesting < 1) m_TypeNesting = 1;
  return m_TypeNesting;
}

void CLanguageContext::PushBlock() { ++m_Nesting; }
void CLanguageContext::PopBlock() { --m_Nesting; }

void CLanguageContext::SetAccess(CAnyMetadata::TAccess access) {
  // An unchanged access returns before the guard is made, so CModificator spans only a real
  // change.
  if (m_Access == access) return;
  CModificator guard(this);
  m_Access = access;
}

namespace {
constexpr char16_t kRootClass[] = u"CAnyObject";
constexpr char16_t kPartDelimiter = u'.';
// Where a database keeps its tables when a name gives no package (or an unknown one).
constexpr char16_t kTablesPackage[] = u"gnx.Tables";

// The result has at least one part: an empty name gives one empty part, "a.b" gives two, and
// "a..b" gives three with an empty middle.
std::vector<CString> SplitParts(const CString& name) {
  std::vector<CString> parts(1);
  for (const char16_t* at = name.GetBuffer(); *at; ++at) {
    if (*at == kPartDelimiter)
      parts.emplace_back();
    else
      parts.back() += *at;
  }
  return parts;
}
}  // namespace

// --- the metadata being described ---

CClass* CLanguageContext::IsCurrClass(const char16_t* name) {
  if (CString::IsEmpty(name)) return nullptr;
  // When a language registry exists its answer is final, even a null one; the host is not asked as
  // a second try.
  if (ILanguageRegistry* registry = GetLanguageRegistry()) return registry->FindClass(name);
  // Until the server's library lists answer, the class registry's own lookup does.
  IClassRegistryHost* host = GetClassRegistryHost();
  return host ? host->FindClass(CString(name)) : nullptr;
}

// With create false a missing class stays missing, which lets FileDescribedClass ask without
// making one. A new class gets the root as parent only if the root can be found.
CClass* CLanguageContext::GetCurrClass(bool create) {
  if (!m_CurrClass.IsExist()) {
    if (!create) return nullptr;
    auto* described = new CClass;
    if (CClass* root = IsCurrClass(kRootClass)) described->SetParent(root);
    m_CurrClass = described;
  }
  return m_CurrClass.Get();
}

// An unknown name leaves the current class null, so the last step makes a new class; the name is
// not set on it here.
CClass* CLanguageContext::GetCurrClass(const char16_t* name) {
  RealizeCheckedTypes();  // noted types belong to the class they were pushed under
  m_CurrClass = IsCurrClass(name);
  return GetCurrClass(true);
}

void CLanguageContext::SetCurrClass(CClass* described) {
  RealizeCheckedTypes();
  m_CurrClass = described;
}

// Only forgets the class; the next GetCurrClass(true) makes the new one. The current field and
// method are kept, so they need their own NewField and NewMethod.
void CLanguageContext::NewClass() {
  RealizeCheckedTypes();
  m_CurrClass = nullptr;
}
void CLanguageContext::NewField() { m_CurrField = nullptr; }
void CLanguageContext::NewMethod() { m_CurrMethod = nullptr; }

CField* CLanguageContext::GetCurrField() {
  if (!m_CurrField.IsExist()) {
    CClass* owner = GetCurrClass(true);
    auto* field = new CField;
    field->SetAccess(static_cast<CAnyMetadata::TAccess>(m_Access));
    // No access comes first, even when a method is current: the field becomes a class argument.
    // With an access set, it is an argument of the current method, or a class field if there is
    // none.
    if (m_Access == kNoAccess)
      owner->GetArguments()->Append(field);
    else if (m_CurrMethod.IsExist())
      m_CurrMethod.Get()->GetArguments()->Append(field);
    else
      owner->GetFields()->Append(field);
    field->GetOwner() = owner;
    m_CurrField = field;
  }
  return m_CurrField.Get();
}

// Once a method is current, new fields with an access set go to its arguments until NewMethod
// clears it.
CMethod* CLanguageContext::GetCurrMethod() {
  if (!m_CurrMethod.IsExist()) {
    CClass* owner = GetCurrClass(true);
    auto* method = new CMethod;
    method->SetAccess(static_cast<CAnyMetadata::TAccess>(m_Access));
    owner->GetMethods()->Append(method);
    method->GetOwner() = owner;
    m_CurrMethod = method;
  }
  return m_CurrMethod.Get();
}

CField* CLanguageContext::IsCurrField(const char16_t* name) {
  // Searches without making a class, and only among its fields: one filed as an argument is not
  // found.
  if (!m_CurrClass.IsExist()) return nullptr;
  CArray<CField>* fields = m_CurrClass.Get()->GetFields();
  for (uint32_t i = 0; i < fields->GetCount(); ++i) {
    CField* field = fields->GetAt(i);
    if (field && field->GetName()->IsEqual(name, false)) return field;
  }
  return nullptr;
}

CMethod* CLanguageContext::IsCurrMethod(const char16_t* name) {
  if (!m_CurrClass.IsExist()) return nullptr;
  CArray<CMethod>* methods = m_CurrClass.Get()->GetMethods();
  for (uint32_t i = 0; i < methods->GetCount(); ++i) {
    CMethod* method = methods->GetAt(i);
    if (method && method->GetName()->IsEqual(name, false)) return method;
  }
  return nullptr;
}

// A miss also clears the current field, so a following GetCurrField() appends a new one.
CField* CLanguageContext::GetCurrField(const char16_t* name) {
  m_CurrField = IsCurrField(name);
  return m_CurrField.IsExist() ? m_CurrField.Get() : nullptr;
}

CMethod* CLanguageContext::GetCurrMethod(const char16_t* name) {
  m_CurrMethod = IsCurrMethod(name);
  return m_CurrMethod.IsExist() ? m_CurrMethod.Get() : nullptr;
}

// The field wins over the method: while an argument is being described, its type is meant, not the
// method's.
CType* CLanguageContext::MemberType() {
  if (m_CurrField.IsExist()) return m_CurrField.Get()->GetType();
  if (m_CurrMethod.IsExist()) return m_CurrMethod.Get()->GetType();
  return nullptr;
}

void CLanguageContext::ApplyType() {
  RealizeCheckedTypes();
  CType* target = MemberType();
  if (m_CurrTypes.GetCount() == 0 || !target) return;
  CType* outermost = m_CurrTypes.GetAt(0);
  // PushType(true) may have put the member's own type on the stack; it already holds the result
  // and must not be copied onto itself.
  if (outermost != target) target->Copy(outermost, true);
}

// --- names ---

CDatabase* CLanguageContext::IsCurrDatabase(const char16_t*) { return nullptr; }

CDatabase* CLanguageContext::GetCurrDatabase(const char16_t* name) {
  m_CurrDatabase = IsCurrDatabase(name);
  return GetCurrDatabase();
}

CDatabase* CLanguageContext::GetCurrDatabase() { return m_CurrDatabase.IsExist() ? m_CurrDatabase.Get() : nullptr; }

bool CLanguageContext::ParseTableName(const CString& name, CString& database, CString& package, CString& table,
                                      bool packageForm, CQuery* query) {
  // The outputs are cleared before the name is split, so the name must not be one of them.
  database.Clear();
  package.Clear();
  table.Clear();
  std::vector<CString> parts = SplitParts(name);
  if (parts.size() == 1) {
    table = parts[0];
    return true;
  }
  // "a.b.c" gives database a, package b and table c; parts between the second and the last of a
  // longer name are ignored.
  if (parts.size() > 2) {
    database = parts.front();
    package = parts[1];
    table = parts.back();
    return true;
  }
  ILanguageRegistry* registry = GetLanguageRegistry();
  // In "a.b" the a may be a package or a database. A package of the query's current database wins;
  // without a query that check is skipped, and without a registry a is taken as a package.
  bool packageOfQuery = query && registry && registry->IsPackageExist(*query->GetCurrentDatabase(), parts[0]);
  if (!packageForm && !packageOfQuery && registry && registry->IsDatabase(parts[0]))
    database = parts[0];
  else
    package = parts[0];
  table = parts[1];
  return true;
}

bool CLanguageContext::ParseFieldAlias(const CString& alias, CString& database, CString& package, CString& table,
                                       CString& field) {
  database.Clear();
  package.Clear();
  table.Clear();
  field.Clear();
  const char16_t* text = alias.GetBuffer();
  const char16_t* lastDot = nullptr;
  for (const char16_t* at = text; *at; ++at)
    if (*at == kPartDelimiter) lastDot = at;
  if (!lastDot) {
    field = alias;
    return true;
  }
  field = lastDot + 1;
  // "a.b.c" gives field c and passes "a.b" on as a table name, where a is a database if the
  // registry knows it as one.
  CString tableName = alias.Left(static_cast<uint32_t>(lastDot - text));
  return ParseTableName(tableName, database, package, table, false, nullptr);
}

// --- types ---

CType* CLanguageContext::PushType(bool fromCurrent) {
  RealizeCheckedTypes();
  // A borrowed member type is edited in place, so changes reach the member without ApplyType
  // copying them.
  CType* type = fromCurrent ? MemberType() : nullptr;
  if (!type) type = new CType;
  if (CClass* owner = GetCurrClass(true)) type->GetOwner() = owner;
  // Linking must come before the append below, while the last entry is still the enclosing type.
  if (m_TypeNesting > 1 && m_CurrTypes.GetCount() > 0)
    m_CurrTypes.GetAt(m_CurrTypes.GetCount() - 1)->GetArguments()->Append(type);
  m_CurrTypes.Append(type);
  ++m_TypeNesting;
  return type;
}

void CLanguageContext::PopType() {
  RealizeCheckedTypes();
  uint32_t count = m_CurrTypes.GetCount();
  // An empty stack leaves the level alone, so a surplus pop cannot lower it.
  if (count == 0) return;
  m_CurrTypes.DoDelete(count - 1);
  --m_TypeNesting;
}

CType* CLanguageContext::GetCurrType(bool create) {
  RealizeCheckedTypes();
  uint32_t count = m_CurrTypes.GetCount();
  // An empty stack gets a push in either case; the flag only decides whether the member's own type
  // may be borrowed.
  return count ? m_CurrTypes.GetAt(count - 1) : PushType(create);
}

// Only a push PushType would answer with a new type is noted: one onto real types, or
// one a member lends its own type to, is made at once.
void CLanguageContext::PushCheckedType(const char16_t* name) {
  bool fromCurrent = GetTypeNesting() == 1;
  if (m_CurrTypes.GetCount() > 0 || (fromCurrent && MemberType())) {
    PushType(fromCurrent)->GetName()->SetBuffer(name);
    return;
  }
  GetCurrClass(true);  // the class the type will belong to, made now as PushType makes it
  int32_t parent = m_TypeNesting > 1 && !m_CheckedStack.empty() ? m_CheckedStack.back() : -1;
  // Names are kept as offsets because the buffer may move as it grows. Pushing "ab" and then "c"
  // from level 1 stores offsets 0 and 3, with parents -1 and 0.
  m_CheckedTypes.push_back({static_cast<uint32_t>(m_CheckedNames.size()), parent, true});
  for (const char16_t* at = name ? name : u""; *at; ++at) m_CheckedNames.push_back(*at);
  m_CheckedNames.push_back(u'\0');
  m_CheckedStack.push_back(static_cast<int32_t>(m_CheckedTypes.size() - 1));
  ++m_TypeNesting;
}

void CLanguageContext::PopCheckedType() {
  if (m_CheckedStack.empty()) {
    PopType();
    return;
  }
  // The record stays in the list after its pop, since an enclosing type still on the stack needs
  // it as an argument.
  m_CheckedTypes[static_cast<size_t>(m_CheckedStack.back())].stacked = false;
  m_CheckedStack.pop_back();
  --m_TypeNesting;
  if (m_CheckedStack.empty()) DropCheckedTypes();  // nothing can reach them any more
}

// Makes the noted types that the stack reaches, in the order they were pushed, each
// linked at once to the type it is an argument of and to the stack; the others were
// garbage from the moment they were popped.
void CLanguageContext::MakeCheckedTypes() {
  std::vector<CType*> made(m_CheckedTypes.size(), nullptr);
  for (size_t i = 0; i < m_CheckedTypes.size(); ++i) {
    const TCheckedType& noted = m_CheckedTypes[i];
    CType* parent = noted.parent >= 0 ? made[static_cast<size_t>(noted.parent)] : nullptr;
    // A parent has a lower index than its arguments, so it is already made here if it will be at
    // all. Push A, push B, pop, push C gives A the arguments B and C, and leaves A and C on the
    // stack.
    if (!parent && !noted.stacked) continue;
    auto* type = new CType;
    // This GetCurrClass overload does not realize noted types, so it cannot re-enter the loop.
    if (CClass* owner = GetCurrClass(true)) type->GetOwner() = owner;
    type->GetName()->SetBuffer(m_CheckedNames.data() + noted.nameAt);
    if (parent) parent->GetArguments()->Append(type);
    if (noted.stacked) m_CurrTypes.Append(type);
    made[i] = type;
  }
  DropCheckedTypes();
}

// The three lists refer to each other by index and offset, so they are cleared together. The
// nesting level is not touched: the checked pushes and pops have already counted it.
void CLanguageContext::DropCheckedTypes() {
  m_CheckedTypes.clear();
  m_CheckedNames.clear();
  m_CheckedStack.clear();
}

// --- tables and the working selection ---

void CLanguageContext::NewTable(bool sub) {
  if (sub)
    m_CurrTable = new CSubtable;
  else
    m_CurrTable = new CTable;
}

void CLanguageContext::NewFilter() { m_WorkFilter = new CBitset; }

CBitset* CLanguageContext::GetWorkBitset(bool create) {
  if (!m_WorkFilter.IsExist()) {
    if (!create) return nullptr;
    NewFilter();
  }
  return m_WorkFilter.Get();
}

namespace {
// The table an object of a package stands for: itself, or the table a view shows.
CTable* TableOf(CAnyObject* object) {
  // A null object fails both casts and gives null, which the search in IsCurrTable skips.
  if (auto* table = dynamic_cast<CTable*>(object)) return table;
  if (auto* view = dynamic_cast<CTableView*>(object)) return view->GetTable();
  return nullptr;
}
}  // namespace

CTable* CLanguageContext::IsCurrTable(const char16_t* name) {
  CString databaseName, packageName, tableName;
  // No query is passed, so in "a.b" a known database a is preferred even if the current database
  // has a package a.
  ParseTableName(CString(name), databaseName, packageName, tableName, false, nullptr);
  if (databaseName.IsEmpty())
    if (auto* query = dynamic_cast<CQuery*>(m_OwnerObject)) databaseName = *query->GetCurrentDatabase();
  ILanguageRegistry* registry = GetLanguageRegistry();
  CDatabase* database = registry ? registry->FindDatabase(databaseName) : nullptr;
  if (!database) return nullptr;
  CPackage* objects = database->GetObjectPackage();
  CPackage* package = packageName.IsEmpty() ? nullptr : objects->GetPackage(packageName, false);
  // The fallback is for a package that is not found, not for a table missing from a package that
  // is.
  if (!package) package = objects->GetPackage(CString(kTablesPackage), false);
  if (!package) return nullptr;
  CArray<CAnyObject>* members = package->GetObjects();
  for (uint32_t i = 0; i < members->GetCount(); ++i) {
    CTable* table = TableOf(members->GetAt(i));
    // For a view, the name compared is that of the table it shows, not the view's own.
    if (table && table->GetName()->IsEqual(tableName, true)) return table;
  }
  return nullptr;
}

// Beyond the lookup, a hit sizes the working selection to the table's count, making it if needed;
// a miss leaves the selection as it was. The current table is not changed.
CTable* CLanguageContext::FindTable(const char16_t* name) {
  CTable* table = IsCurrTable(name);
  if (table) GetWorkBitset(true)->Resize(table->GetCount(), true);
  return table;
}

}  // namespace gnx
