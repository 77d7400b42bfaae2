// Class registration: pre-registration of the kernel's classes, registration of a
// compiled class from its factory and descriptor, unregistration, the class table, the
// filing of classes into their library, their package and the server's lists, and the
// structure registry.
#include <string>
#include <string_view>

#include "gnx/association.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/kernel_state.h"
#include "gnx/metadata_link.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/registry_host.h"
#include "gnx/startup_record.h"
#include "gnxsys/info.h"
#include "registry_tables.h"

namespace gnx {
namespace {

constexpr const char16_t* kRegisterError = u"internal.assert.gnx.CClass::Register";
// Characters of the descriptor quoted in the error of a descriptor that cannot be read.
constexpr uint32_t kQuotedDescriptor = 150;

IClassRegistryHost* Host() { return GetClassRegistryHost(); }

// Whether the class's text is value; a stored text that does not resolve (a damaged
// record) is none.
bool HoldsText(CRef<CString>& text, const char16_t* value) {
  const CString* stored = text.IsExist() ? text.Get() : nullptr;
  return stored && stored->IsEqual(value, false);
}

// The class's text to write, made anew when the stored one does not resolve.
CString* WritableText(CRef<CString>& text) {
  CString* value = text.Get();
  if (!value) {
    text = new CString;
    value = text.Get();
  }
  return value;
}

int64_t FactoryValue(CAnyFactory* factory) {
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(factory));
}

// The filing rule's kinds, in the order a registered class is tested against them.
struct TKind {
  const char16_t* m_Base;
  IClassRegistryHost::TClassList m_List;
};
const TKind kFilingKinds[] = {
    {u"CCodecContext", IClassRegistryHost::kCodecContexts},
    {u"CAnyCodec", IClassRegistryHost::kCodecsPatterns},
    {u"CAnyConverter", IClassRegistryHost::kConverters},
    {u"CAnyIndex", IClassRegistryHost::kIndexes},
    {u"CAnyLogin", IClassRegistryHost::kLoginsPatterns},
    {u"CAnyLanguage", IClassRegistryHost::kLanguages},
    {u"CAnyLocale", IClassRegistryHost::kLocales},
    {u"CAnyProtocol", IClassRegistryHost::kProtocolsPatterns},
    {u"CAnyUtility", IClassRegistryHost::kUtilities},
};
// Unregistration tests protocols before languages and locales.
const TKind kWithdrawKinds[] = {
    {u"CCodecContext", IClassRegistryHost::kCodecContexts},
    {u"CAnyCodec", IClassRegistryHost::kCodecsPatterns},
    {u"CAnyConverter", IClassRegistryHost::kConverters},
    {u"CAnyIndex", IClassRegistryHost::kIndexes},
    {u"CAnyLogin", IClassRegistryHost::kLoginsPatterns},
    {u"CAnyProtocol", IClassRegistryHost::kProtocolsPatterns},
    {u"CAnyLanguage", IClassRegistryHost::kLanguages},
    {u"CAnyLocale", IClassRegistryHost::kLocales},
    {u"CAnyUtility", IClassRegistryHost::kUtilities},
};

// Derives from base without being it (the base's name compared exactly).
bool IsKindOf(CClass* cls, const char16_t* base) {
  return cls->IsClass(base) && !cls->GetName()->IsEqual(base, true);
}

// A same-named entry (without regard to case) is replaced; otherwise the class is
// appended.
void FileInto(CArray<CClass>* list, CClass* cls) {
  if (!list) return;
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    CClass* entry = list->GetAt(i);
    if (entry && entry->GetName()->IsEqual(*cls->GetName(), false)) {
      if (entry != cls) list->SetAt(i, cls);
      return;
    }
  }
  list->Append(cls);
}

void RemoveFrom(CArray<CClass>* list, CClass* cls) {
  if (list && list->IsExist(cls)) list->Remove(cls);
}

void FileIntoServerLists(CClass* cls) {
  IClassRegistryHost* host = Host();
  if (!host) return;
  if (cls->IsClass(u"CAnyCartridge")) {
    for (const TKind& kind : kFilingKinds) {
      if (!IsKindOf(cls, kind.m_Base)) continue;
      FileInto(host->GetClassList(kind.m_List), cls);
      break;
    }
  }
  if (IsKindOf(cls, u"CAnyService")) FileInto(host->GetClassList(IClassRegistryHost::kServices), cls);
}

// The class package of the system database; null without one.
CPackage* SystemClassPackage() {
  IClassRegistryHost* host = Host();
  CDatabase* database = host ? host->GetDatabase(0) : nullptr;
  return database ? database->GetClassPackage() : nullptr;
}

// Takes the class out of the package its text names (looked up without creation in the
// system database's class package, the class package itself when not found).
void RemoveFromPackage(CClass* cls) {
  CPackage* root = SystemClassPackage();
  if (!root || !cls->HasPackage()) return;
  CPackage* package = root->GetPackage(*cls->GetPackage(), false);
  if (!package) package = root;
  if (package->GetObjects()->IsExist(cls)) package->GetObjects()->Remove(cls);
}

// A class the registration does not keep leaves every list its parse filed it into.
void Withdraw(CClass* cls) {
  IClassRegistryHost* host = Host();
  if (host && cls->HasLibrary()) RemoveFrom(host->GetLibraryClasses(*cls->GetLibrary()), cls);
  RemoveFromPackage(cls);
  if (CPackage* root = SystemClassPackage())
    if (root->GetObjects()->IsExist(cls)) root->GetObjects()->Remove(cls);
}

void Discard(CClass* cls) {
  Withdraw(cls);
  CAnyPtr hold(cls);
  hold.Remove();
}

// The descriptor's fields against the compiled class's members: every field has a
// member of its name, there are as many of each, and fixed-size types match the
// member's size in this build. False with the reason in problem.
bool MembersMatch(CClass* cls, CAnyFactory* factory, CString& problem) {
  TMemberTable members = factory->GetMemberOffsets();
  uint32_t count = cls->GetFieldCount();
  if (count != members.m_Count) {
    problem = CString::Format(u"class %S declares %d fields, its compiled class %d members", cls->GetName()->GetBuffer(),
                   static_cast<int>(count), static_cast<int>(members.m_Count));
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    CField* field = cls->GetFieldAt(i);
    if (!field) continue;
    const TMemberOffset* member = registry::FindMember(members, field->GetNameText());
    if (!member) {
      problem = CString::Format(u"field %S of class %S has no compiled member", field->GetNameText().GetBuffer(),
                     cls->GetName()->GetBuffer());
      return false;
    }
    if (member->m_Flags & (TMemberOffset::kPhantom | TMemberOffset::kOtherSize)) continue;
    CType* type = field->GetType();
    bool sized = true;
    switch (type->GetOriginal()) {
      case CType::kObject:
      case CType::kValueObject:
      case CType::kStringValue: {
        // Only a class the registry knows has a size to compare.
        IMetadataRegistry* metadata = GetMetadataRegistry();
        sized = metadata && metadata->FindClass(type->GetNameText()) != nullptr;
        break;
      }
      case CType::kUnion:
        sized = false;
        break;
      default:
        break;
    }
    if (sized && type->GetSize() != member->m_Size) {
      problem = CString::Format(u"field %S of class %S takes %d bytes, its member %d", field->GetNameText().GetBuffer(),
                     cls->GetName()->GetBuffer(), static_cast<int>(type->GetSize()), static_cast<int>(member->m_Size));
      return false;
    }
  }
  return true;
}

// The registry tables learn the registered class.
void RecordTables(CClass* cls, CAnyFactory* factory, int64_t typeKey) {
  TKernelState* state = g_KernelState;
  if (!state) return;
  int64_t classID = cls->GetObjectID()->GetID();
  uint16_t index = cls->GetClassIDIndex();
  state->m_FactoryByTypeKey.Append(typeKey, FactoryValue(factory), true);
  if (classID != 0) {
    state->m_FactoryByClassObjID.Append(classID, FactoryValue(factory), true);
    state->m_TypeKeyByClassObjID.Append(classID, typeKey, true);
  }
  state->m_ClassIndexByTypeKey.Append(typeKey, index, true);
  state->m_FactoryByClassIndex.Append(index, FactoryValue(factory), true);
  if (state->m_ClassesByIndex.GetCount() < uint32_t(index) + 1) state->m_ClassesByIndex.Resize(index + 1u);
  state->m_ClassesByIndex.SetAt(index, cls);
}

// A kernel class that an older system database knew only by its place: the class
// list kept its index with an empty entry while this build had no factory for it. The
// pre-registration mapped the type key to that index; the class takes it and fills the
// entry, instead of a new index after the table's end. 0 when the type key has no
// pre-registered index or the index's entry names a class.
uint16_t ListedEmptyIndex(IClassRegistryHost* host, int64_t typeKey) {
  TKernelState* state = g_KernelState;
  if (!host || !state) return 0;
  int64_t index = state->m_ClassIndexByTypeKey.GetInstance(typeKey);
  if (index <= 0 || index > kMaxClassIndex) return 0;
  if (host->GetClassEntry(0, static_cast<uint16_t>(index)).GetID() != 0) return 0;
  return static_cast<uint16_t>(index);
}

// The platform list the class head of a descriptor names ("<class ... platform='WinNT'>"),
// read without parsing the descriptor: reading files the class into the system
// database's packages and library lists, and a class for another platform would take
// itself out of them again in every start, leaving them to be written unchanged. False
// when the head names none (the parse's own check stays the rule).
bool FindHeadPlatform(const CString& descriptor, CString& platform) {
  const std::u16string_view text(descriptor.GetBuffer(), descriptor.GetLength());
  constexpr std::u16string_view kHead = u"<class";
  constexpr std::u16string_view kName = u"platform";
  auto sameAt = [&](size_t at, std::u16string_view word) {
    if (at + word.size() > text.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if ((text[at + i] | 0x20) != word[i]) return false;
    return true;
  };
  auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  size_t at = 0;
  while (at < text.size() && isSpace(text[at])) ++at;
  if (!sameAt(at, kHead)) return false;
  for (at += kHead.size(); at < text.size() && text[at] != u'>';) {
    const char16_t c = text[at];
    if (c == u'\'' || c == u'"') {
      const size_t end = text.find(c, at + 1);
      if (end == std::u16string_view::npos) return false;
      at = end + 1;
      continue;
    }
    if (!isSpace(text[at - 1]) || !sameAt(at, kName)) {
      ++at;
      continue;
    }
    at += kName.size();
    while (at < text.size() && isSpace(text[at])) ++at;
    if (at >= text.size() || text[at] != u'=') continue;
    ++at;
    while (at < text.size() && isSpace(text[at])) ++at;
    if (at >= text.size() || (text[at] != u'\'' && text[at] != u'"')) return false;
    const size_t end = text.find(text[at], at + 1);
    if (end == std::u16string_view::npos) return false;
    platform = CString(std::u16string(text.substr(at + 1, end - at - 1)).c_str());
    return true;
  }
  return false;
}

// A platform list that leaves this platform out; an empty one names every platform.
bool ListsOtherPlatforms(const CString& platform) {
  if (platform.IsEmpty()) return false;
  CString::TIterator it;
  return !platform.FindFirst(it, gnxsys::CInfo::GetPlatform());
}

// The nameless class that held a refused class's index since the pre-registration of a
// new system database leaves the table: left there, it would pass for the class of this
// type's instances in this start, and in none after it.
void ForgetNamelessClass(CClass* old) {
  if (!old || !old->GetName()->IsEmpty()) return;
  CPtrArray<CClass>& byIndex = g_KernelState->m_ClassesByIndex;
  const uint16_t index = old->GetClassIDIndex();
  if (index < byIndex.GetCount() && byIndex.GetAt(index) == old) byIndex.SetAt(index, nullptr);
}

CDictionary<CInteger>* g_StructureRegistry = nullptr;

// Names the factory being registered for the layout until the registration ends, also
// when it ends by an exception.
class CRegisteringFactory {
 public:
  CRegisteringFactory() = default;
  ~CRegisteringFactory() { registry::SetRegisteringFactory(nullptr, nullptr); }
  CRegisteringFactory(const CRegisteringFactory&) = delete;
  CRegisteringFactory& operator=(const CRegisteringFactory&) = delete;
  void Set(CAnyFactory* factory, const char16_t* name) { registry::SetRegisteringFactory(factory, name); }
};

}  // namespace

// ---------------------------------------------------------------- texts and filing

void CClass::SetName(const char16_t* text) {
  {
    CModificator guard(this);
    *CAnyMetadata::GetName() = text ? text : u"";
  }
  DoUpdateRegistration();
}

void CClass::SetPackage(const char16_t* text) {
  const char16_t* value = text ? text : u"";
  if (HoldsText(m_Package, value)) return;
  // The class moves: it leaves the package it was filed in.
  if (IClassRegistryHost* host = Host())
    if (CDatabase* database = host->GetDatabase(GetBaseID())) {
      CPackage* root = database->GetClassPackage();
      CPackage* previous = HasPackage() ? root->GetPackage(*m_Package.Get(), false) : root;
      if (previous && previous->GetObjects()->IsExist(this)) previous->GetObjects()->Remove(this);
    }
  {
    CString* package = WritableText(m_Package);
    CModificator guard(package);
    *package = value;
  }
  DoUpdateRegistration();
}

void CClass::SetLibrary(const char16_t* text) {
  const char16_t* value = text ? text : u"";
  if (HoldsText(m_Library, value)) return;
  if (IClassRegistryHost* host = Host()) {
    CArray<CClass>* classes = host->GetLibraryClasses(CString(value));
    if (classes && !classes->IsExist(this)) classes->Append(this);
  }
  {
    CString* library = WritableText(m_Library);
    CModificator guard(library);
    *library = value;
  }
  DoUpdateRegistration();
}

void CClass::DoUpdateRegistration() {
  IClassRegistryHost* host = Host();
  if (!host) return;
  CArray<CClass>* classes = HasLibrary() ? host->GetLibraryClasses(*m_Library.Get()) : nullptr;
  for (uint32_t i = 0; classes && i < classes->GetCount(); ++i) {
    CClass* entry = classes->GetAt(i);
    if (entry == this) break;
    if (!entry || !entry->GetName()->IsEqual(*GetName(), false)) continue;
    // The older class of this name gives way to this one.
    RemoveFromPackage(entry);
    m_Old = entry;
    CVersion* version = m_Version.Get();
    version->Copy(entry->GetVersion(), false);
    CInteger* build = version->GetVersionAuto();
    build->SetValue(build->GetValue() + 1);
    classes->SetAt(i, this);
    // This class may already stand further down the list (SetLibrary appends it).
    for (uint32_t j = classes->GetCount(); j-- > i + 1;)
      if (classes->GetAt(j) == this) classes->DoDelete(j);
    break;
  }
  CDatabase* database = host->GetDatabase(GetBaseID());
  if (!database) return;
  CPackage* root = database->GetClassPackage();
  CPackage* package = HasPackage() ? root->GetPackage(*m_Package.Get(), true) : root;
  if (package && !package->GetObjects()->IsExist(this)) package->GetObjects()->Append(this);
}

void CClass::DoCommitObject() {
  IClassRegistryHost* host = Host();
  if (!host) return;
  uint16_t base = GetObjectID()->GetBaseID();
  if (m_ClassIDIndex != 0)
    host->SetClassEntry(base, m_ClassIDIndex, *GetObjectID());
  else
    m_ClassIDIndex = host->AllocateClassIndex(base, *GetObjectID());
}

CClass* CClass::FileInLibrary(CClass* cls) {
  if (!cls) return nullptr;
  IClassRegistryHost* host = Host();
  CArray<CClass>* classes = host && cls->HasLibrary() ? host->GetLibraryClasses(*cls->GetLibrary()) : nullptr;
  if (classes) {
    for (uint32_t i = 0; i < classes->GetCount(); ++i) {
      CClass* older = classes->GetAt(i);
      if (!older || older == cls || !older->GetName()->IsEqual(*cls->GetName(), false)) continue;
      cls->Clone(older);
      CInteger* build = older->GetVersion()->GetVersionAuto();
      build->SetValue(build->GetValue() + 1);
      return older;
    }
    if (!classes->IsExist(cls)) classes->Append(cls);
  }
  cls->DoUpdateRegistration();
  return cls;
}

// ---------------------------------------------------------------- registration

void CClass::Preregister(CAnyFactory* factory) {
  if (!factory || !g_KernelState) return;
  CAnyObject* made = factory->CreateInstance();
  if (!made) return;
  CAnyPtr probe(made);
  int64_t typeKey = registry::TypeKeyOf(made);
  TKernelState* state = g_KernelState;
  IClassRegistryHost* host = Host();
  if (state->m_PreregisterIndex == 0) {
    if (!made->GetClass()) {
      // A new system database: a nameless class holds the index until Register builds
      // the class of this factory.
      auto* cls = new CClass;
      cls->m_UserDefined = false;
      cls->m_ClassIDIndex = host ? host->AllocateClassIndex(0, *cls->GetObjectID()) : 0;
      state->m_FactoryByClassIndex.Append(cls->m_ClassIDIndex, FactoryValue(factory), true);
      state->m_ClassIndexByTypeKey.Append(typeKey, cls->m_ClassIDIndex, true);
      uint16_t index = cls->m_ClassIDIndex;
      if (state->m_ClassesByIndex.GetCount() < uint32_t(index) + 1) state->m_ClassesByIndex.Resize(index + 1u);
      state->m_ClassesByIndex.SetAt(index, cls);
    }
  } else {
    // Every listed class takes its place in the count, also one that has its class
    // already (the start that made the system database registered them): the next
    // class without one must not take that class's index.
    uint16_t index = state->m_PreregisterIndex;
    if (!made->HasClassObjID()) {
      state->m_ClassIndexByTypeKey.Append(typeKey, index, true);
      state->m_FactoryByClassIndex.Append(index, FactoryValue(factory), true);
      CObjectID stored = host ? host->GetClassEntry(0, index) : CObjectID();
      if (stored.GetID() != 0) state->m_FactoryByClassObjID.Append(stored.GetID(), FactoryValue(factory), true);
    }
    state->m_PreregisterIndex = static_cast<uint16_t>(index + 1);
  }
  probe.Remove();
}

void CClass::Register(CAnyFactory* factory, const CString& descriptor) {
  if (!factory || !g_KernelState) return;
  IClassRegistryHost* host = Host();
  CAnyObject* made = factory->CreateInstance();
  if (!made) return;
  CAnyPtr probe(made);
  int64_t typeKey = registry::TypeKeyOf(made);

  // The class this type key had before (a nameless pre-registered one, or an older
  // registration), when an instance of it is still of this compiled class.
  CClass* old = nullptr;
  if (CClass* known = made->GetClass()) {
    try {
      if (CAnyObject* instance = known->CreateInstance()) {
        if (registry::TypeKeyOf(instance) == typeKey) old = known;
        CAnyPtr release(instance);
        release.Remove();
      }
    } catch (...) {
      old = nullptr;  // an instance that cannot be made: the class counts as not found
    }
  }

  CString library;
  bool hasLibrary = host && host->GetCurrentLibrary(library);
  // A descriptor is read in the interface language in force: its field aliases keep that
  // language's text alone. The sum covers the language too, so that a start in another
  // language reads the descriptor again and the stored aliases take its texts.
  CString read(descriptor);
  read += u"\nlanguage ";
  read += static_cast<char16_t>(u'0' + (CAnyObject::GetLangID() & 0xFF));
  uint64_t hashsum = read.GetHashsum();
  CClass* registered = nullptr;
  CRegisteringFactory registering;
  if (hasLibrary)
    if (CArray<CClass>* classes = host->GetLibraryClasses(library))
      for (uint32_t i = 0; i < classes->GetCount() && !registered; ++i) {
        CClass* entry = classes->GetAt(i);
        if (entry && entry->GetHashsum() == hashsum) registered = entry;
      }

  // Whether the class's stored form takes anything new from this registration.
  bool changed = true;
  if (registered) {
    // An unchanged descriptor: nothing is read again.
    // A stored library text that does not resolve (a damaged record) is written anew.
    changed = !HoldsText(registered->m_Library, library.GetBuffer());
    if (changed) registered->SetLibrary(library.GetBuffer());
  } else {
    CString listed;
    if (FindHeadPlatform(descriptor, listed) && ListsOtherPlatforms(listed)) {
      ForgetNamelessClass(old);
      probe.Remove();
      return;
    }
    CString error;
    CClass* parsed = host ? host->ParseDescriptor(descriptor, error) : nullptr;
    if (!parsed) {
      CString quoted = descriptor.Left(kQuotedDescriptor);
      quoted += u"...";
      CClient::RaiseException(nullptr, kRegisterError, u"Error: bad metadata in library %S:\n\n %S\n\n%S",
                              library.GetBuffer(), quoted.GetBuffer(), error.GetBuffer());
      return;
    }
    CPtr<CClass> parsedHold(parsed);
    CString problem;
    if (!MembersMatch(parsed, factory, problem)) {
      parsedHold = nullptr;
      Discard(parsed);
      CClient::RaiseException(nullptr, kRegisterError, u"Error: bad metadata in library %S:\n\n %S",
                              library.GetBuffer(), problem.GetBuffer());
      return;
    }
    parsed->m_UserDefined = false;
    registering.Set(factory, parsed->GetName()->GetBuffer());

    // The platform filter runs before anything files the class: a class for other
    // platforms leaves no entry behind.
    const CString* platform = parsed->m_Version.IsExist() ? parsed->m_Version.Get()->GetPlatform() : nullptr;
    if (platform && ListsOtherPlatforms(*platform)) {
      parsedHold = nullptr;
      Discard(parsed);
      // Nor does the nameless class that held its index.
      ForgetNamelessClass(old);
      probe.Remove();
      return;
    }

    CClass* existing = host->FindClass(*parsed->GetName());
    if (existing && existing != parsed) {
      // The parsed class belongs to the library being connected: it is compared with
      // that library text (not filed yet), so that an unchanged field list in the same
      // library is identical.
      if (hasLibrary && !parsed->HasLibrary()) *parsed->m_Library.Get() = library;
      uint32_t offset = 0;
      parsed->DoApplyFields(offset);
      offset = 0;
      existing->DoApplyFields(offset);
      if (!parsed->IsIdentical(existing, true)) {
        CString newPackage = parsed->HasPackage() ? *parsed->GetPackage() : CString();
        bool moved = existing->HasPackage() && !newPackage.IsEmpty() &&
                     !existing->GetPackage()->IsEqual(newPackage, true);
        parsed->Clone(existing);
        // The class that stays registered is the existing one: it moves to the new
        // package itself.
        if (moved) {
          RemoveFromPackage(existing);
          existing->SetPackage(newPackage.GetBuffer());
        }
        existing->CommitObject(existing->GetObjectID()->GetBaseID(), false);
      }
      registered = existing;
      parsedHold = nullptr;
      Discard(parsed);
    } else {
      registered = parsed;
    }
    registered->SetLibrary(library.GetBuffer());
    registered->SetHashsum(hashsum);

    if (registered->GetLocalFlags() & kPending) {
      uint16_t listed = 0;
      if (old && old != registered)
        registered->m_ClassIDIndex = old->m_ClassIDIndex;
      else if (!old)
        registered->m_ClassIDIndex = listed = ListedEmptyIndex(host, typeKey);
      registered->CommitObject(0, false);
      // The database would not fill the entry (it is free, not kept): a new index.
      if (listed && !host->GetClassEntry(0, listed).IsEqual(*registered->GetObjectID())) {
        registered->m_ClassIDIndex = 0;
        registered->DoCommitObject();
      }
    }
    FileIntoServerLists(registered);
  }

  // The real size of an instance (the heap's block size of the probe in other builds).
  registered->m_Size = factory->GetInstanceSize();
  RecordTables(registered, factory, typeKey);
  // The fields take this build's member offsets (a stored layout may come from another).
  registered->ApplyFields();
  // Every start registers every class again: one registered before with this descriptor
  // and library is not recorded (its size and its fields' layout are not in its stored
  // form, and a field records its own layout change), so that such a start has nothing
  // to commit and writes no page of the system database.
  if (changed) { CModificator record(registered); }
  probe.Remove();
}

// A class owns its association, and the association names the class as its origin:
// the two counts would keep both alive for good once the class has left every list.
void CClass::ReleaseOwnAssociation(CClass* cls) {
  if (!cls->m_Association.IsExist()) return;
  CAssociation* association = cls->m_Association.Get();
  CRef<CClass>& origin = association->GetOriginClassRef();
  if (!origin.IsExist() || origin.Get() != cls) return;
  CModificator guard(association);
  association->SetOriginClass(nullptr);
}

void CClass::Unregister(CClass* cls) {
  if (!cls) return;
  IClassRegistryHost* host = Host();
  CPtr<CClass> hold(cls);
  if (host) {
    // Every class leaves its library's list: SetLibrary put every class there.
    if (cls->HasLibrary()) RemoveFrom(host->GetLibraryClasses(*cls->GetLibrary()), cls);
    if (cls->IsClass(u"CAnyCartridge")) {
      for (const TKind& kind : kWithdrawKinds) {
        if (!cls->IsClass(kind.m_Base)) continue;
        RemoveFrom(host->GetClassList(kind.m_List), cls);
        break;
      }
    }
    if (cls->IsClass(u"CAnyService")) RemoveFrom(host->GetClassList(IClassRegistryHost::kServices), cls);
  }
  if (cls->HasPackage()) {
    RemoveFromPackage(cls);
    // Cleared without filing again: SetPackage would put the class back into the root.
    CString* package = cls->m_Package.Get();
    CModificator guard(package);
    *package = u"";
  }
  ReleaseOwnAssociation(cls);
  cls->m_UserDefined = true;
  if (host) host->FreeClassIndex(cls->GetObjectID()->GetBaseID(), cls->m_ClassIDIndex);
}

// ---------------------------------------------------------------- structure registry

CDictionary<CInteger>* CClass::GetStructureRegistry() {
  if (!g_StructureRegistry) {
    g_StructureRegistry = new CDictionary<CInteger>;
    g_StructureRegistry->IncPtrCount();  // never freed while the kernel lives
  }
  return g_StructureRegistry;
}

void CClass::ReleaseStructureRegistry() {
  CDictionary<CInteger>* registry = g_StructureRegistry;
  g_StructureRegistry = nullptr;
  // Emptied and given back while the kernel heap that holds it exists; without a heap
  // the dictionary went with it.
  if (!registry || !g_KernelState || !g_KernelState->m_ObjectCache) return;
  registry->Clear();
  registry->DecPtrCount();
  CAnyPtr hold(registry);
  hold.Remove();
}

}  // namespace gnx
