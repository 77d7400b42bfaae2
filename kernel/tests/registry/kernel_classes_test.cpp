// The kernel's class list and descriptor texts: the stored order, the texts read by
// the kernel's descriptor reader, pre-registration over an existing and a new class
// table, and registration of the whole list, twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gnx/testing/sink_capture.h"
#include "gnx/gnml.h"
#include "gnx/memory_buffer.h"
#include "gnxsys/exception.h"
#include "platform/utf16.h"
#include "registry/kernel_class_list.h"
#include "registry/registry_tables.h"
#include "registry_fixture.h"

namespace gnx::testing {
namespace {

std::string Utf8(const char16_t* text) { return platform::ToUtf8(text); }
std::string Utf8(const CString& text) { return platform::ToUtf8(text.GetBuffer()); }

std::vector<TKernelClass> List() {
  uint32_t count = 0;
  const TKernelClass* classes = GetKernelClasses(count);
  return std::vector<TKernelClass>(classes, classes + count);
}

// The class table's order is stored format: this is the order of every system
// database ever written.
TEST(KernelClassList, OrderIsPinned) {
  const char* const expected[] = {
      "CAnyObject", "CAnyListObject", "CIterator", "CAnyDomain", "CBoolean", "CInteger", "CFloat", "CTime",
      "CDate", "CTimestamp", "CTimeinterval", "CVersion", "CString", "CAnyBuffer", "CAnyCollection",
      "CAnyArray", "CAnyPtrArray", "CAnyDictionary", "CEnum", "CQuery", "CAnyMetadata", "CSection",
      "CResource", "CLibrary", "CNote", "CType", "CField", "CDomainField", "CMethod", "CProperty",
      "CConstant", "CInheritance", "CClass", "CPackage", "CAnyCartridge", "CQueryContext", "CAnyIndex",
      "CCodecContext", "CAnyCodec", "CAnyConverter", "CAnyLogin", "CLanguageContext", "CAnyLanguage",
      "CAnyLocale", "CAnyProtocol", "CAnyNetProtocol", "CAnyRequestHandler", "CAnyUtility", "CUser",
      "CPredefinedUser", "CGroup", "CPredefinedGroup", "CDatabase", "CDatabaseProxy", "CRemoteDatabase",
      "CLocalDatabase", "CTransaction", "CClient", "CAnyService", "CAnyServer", "CServer", "CRemoteServer",
      "CGNML", "CFileProtocol", "CFileServer", "CArchiver", "CEnglishLocale", "CStringTable", "CBTreeIndex",
      "CStringIndex", "CBTreeNode", "CBTreeLeaf", "CKeyBuffer", "CTable", "CConstraint", "CBitset", "CFilter",
      "CAssociation", "CSubtable", "CFunction", "CAggregateFunction", "CAggregateField", "CAnyRelation",
      // 84 to 90 are reserved
      "CGNXRegEx", "CAnyNameRef", "CForeignKey", "CFieldInfo", "CTableView", "CTCPSocket"};
  std::vector<TKernelClass> list = List();
  ASSERT_EQ(list.size(), std::size(expected));
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(Utf8(list[i].m_Name), expected[i]) << i;
    EXPECT_EQ(list[i].m_Index, i < 83 ? i + 1 : i + 8) << expected[i];
    // Every listed class is built: no place is kept empty any more.
    EXPECT_NE(list[i].m_NewFactory, nullptr) << expected[i];
  }
}

class KernelDescriptors : public RegistryTest {
 protected:
  KernelDescriptors() { m_HeapSize = 1 << 23; }
  // The kernel's two passes over a new class table, as its connection runs them: the
  // texts are read by the kernel's reader, inside the kernel's library. False with the
  // raised text as a failure.
  bool RegisterAll() {
    m_Host.m_ReadTexts = true;
    m_Host.AddLibrary(u"gnxkernel.dll");
    m_Host.m_Current = u"gnxkernel.dll";
    PreRegisterKernelClasses();
    SinkCapture sink;
    try {
      AutoRegisterKernelClasses();
    } catch (const gnxsys::CException& e) {
      ADD_FAILURE() << Utf8(e.GetText()) << "\n" << sink.Output();
      return false;
    }
    EXPECT_EQ(sink.Output().find("internal"), std::string::npos) << sink.Output();
    return true;
  }
  // The class a text describes, read by the kernel's reader once the registered
  // classes are known; null with the reader's message as a failure.
  CClass* Read(const TKernelClass& entry) {
    CString error;
    CClass* cls = CGNML::ReadDescriptor(CString(entry.m_Descriptor), error);
    EXPECT_NE(cls, nullptr) << Utf8(entry.m_Name) << ": " << Utf8(error);
    return cls;
  }
};

std::vector<std::string> FieldNames(CClass* cls) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < cls->GetFieldCount(); ++i) names.push_back(Utf8(cls->GetFieldAt(i)->GetNameText()));
  return names;
}

std::string ParentNamed(const char16_t* descriptor) {
  std::u16string text(descriptor);
  size_t at = text.find(u"<parent name='");
  if (at == std::u16string::npos) return "";
  at += 14;
  return Utf8(text.substr(at, text.find(u'\'', at) - at).c_str());
}

// Every class of this build is registered at its index with its parent registered
// before it; the texts of the classes this build lacks read as well.
TEST_F(KernelDescriptors, EveryTextRegistersAtItsIndexAfterItsParent) {
  ASSERT_TRUE(RegisterAll());
  std::map<std::string, uint16_t> indexOf;
  std::vector<TKernelClass> list = List();
  for (size_t i = 0; i < list.size(); ++i) {
    const TKernelClass& entry = list[i];
    const std::string name = Utf8(entry.m_Name);
    SCOPED_TRACE(name);
    // One line, as the kernel carries its texts.
    EXPECT_EQ(std::u16string(entry.m_Descriptor).find(u'\n'), std::u16string::npos);
    const std::string parent = ParentNamed(entry.m_Descriptor);
    EXPECT_EQ(parent.empty(), i == 0);  // CAnyObject alone has none
    if (i > 0) {
      EXPECT_TRUE(indexOf.count(parent)) << "parent " << parent << " is not listed before";
    }
    indexOf[name] = entry.m_Index;

    CPtr<CClass> read;
    CClass* cls = nullptr;
    if (!entry.m_NewFactory) {
      // Read when its parent is registered (a lacking parent cannot be named).
      if (!m_Host.FindClass(CString(platform::FromUtf8(parent).c_str()))) continue;
      read = Read(entry);
      cls = read.Get();
    } else if (name == "CAnyRequestHandler") {
      EXPECT_EQ(m_Host.FindClass(CString(entry.m_Name)), nullptr);  // a class for another platform
      continue;
    } else {
      cls = m_Host.FindClass(CString(entry.m_Name));
      ASSERT_NE(cls, nullptr);
      EXPECT_EQ(cls->GetClassIDIndex(), entry.m_Index);
      EXPECT_FALSE(cls->IsUserDefined());
      if (i > 0) {
        ASSERT_NE(cls->GetParent(), nullptr);
        EXPECT_EQ(Utf8(*cls->GetParent()->GetName()), parent);
        EXPECT_LT(cls->GetParent()->GetClassIDIndex(), entry.m_Index);
      }
    }
    if (!cls) continue;
    EXPECT_EQ(Utf8(*cls->GetName()), name);
    EXPECT_EQ(Utf8(*cls->GetVersion()->GetPlatform()).find("WinCE") == std::string::npos,
              name == "CAnyRequestHandler" || Utf8(*cls->GetVersion()->GetPlatform()).empty());
  }
}

TEST_F(KernelDescriptors, TextsKeepTheirQuirks) {
  ASSERT_TRUE(RegisterAll());
  std::map<std::string, TKernelClass> byName;
  for (const TKernelClass& entry : List()) byName[Utf8(entry.m_Name)] = entry;

  CClass* server = m_Host.FindClass(CString(u"CServer"));
  ASSERT_TRUE(server);
  std::vector<std::string> fields = FieldNames(server);
  ASSERT_EQ(fields.size(), 23u);
  for (const char* twice : {"m_Codecs", "m_Logins", "m_Protocols"})
    EXPECT_EQ(std::count(fields.begin(), fields.end(), twice), 2) << twice;
  EXPECT_EQ(fields[10], "m_Codecs");
  EXPECT_EQ(fields[19], "m_Codecs");

  CPtr<CClass> nameRef(Read(byName["CAnyNameRef"]));
  ASSERT_TRUE(nameRef);
  ASSERT_EQ(FieldNames(nameRef.Get()), std::vector<std::string>{"m_Path"});
  EXPECT_EQ(nameRef->GetFieldAt(0)->GetAccess(), CAnyMetadata::kPublic);
  const std::u16string nameRefText(byName["CAnyNameRef"].m_Descriptor);
  EXPECT_NE(nameRefText.find(u"<public> <field"), std::u16string::npos);

  CClass* gnml = m_Host.FindClass(CString(u"CGNML"));
  ASSERT_TRUE(gnml);
  EXPECT_EQ(gnml->GetFieldCount(), 0u);
  EXPECT_NE(std::u16string(byName["CGNML"].m_Descriptor).find(u"<private> </private>"), std::u16string::npos);

  CClass* cls = m_Host.FindClass(CString(u"CClass"));
  ASSERT_TRUE(cls);
  ASSERT_EQ(cls->GetFieldCount(), 21u);
  CField* deep = cls->GetFieldAt(20);
  EXPECT_EQ(Utf8(deep->GetNameText()), "m_Deep");
  EXPECT_EQ(deep->GetStyle(), CField::kStatic);

  CClass* constraint = m_Host.FindClass(CString(u"CConstraint"));
  ASSERT_TRUE(constraint);
  EXPECT_TRUE(constraint->GetTitle()->IsEmpty());
  EXPECT_FALSE(constraint->HasPackage());
  EXPECT_TRUE(constraint->GetModule()->IsEmpty());
  EXPECT_EQ(Utf8(*constraint->GetParent()->GetName()), "CAnyObject");

  // Cyrillic descriptions are the texts the Windows-1251 table gives.
  CClass* archiver = m_Host.FindClass(CString(u"CArchiver"));
  ASSERT_TRUE(archiver);
  EXPECT_EQ(Utf8(*archiver->GetDescription()), "Класс основного кодека компресии (LZO)");
}

// A stored class table of 96 entries: entry i names the class object of page i.
void FillTable(ClassTableDouble& table) {
  for (uint16_t i = 1; i <= 96; ++i) {
    CObjectID id;
    id.SetPageID(static_cast<uint16_t>(1000 + i));
    id.SetBlockID(1);
    table.Allocate(id);
  }
}

TEST_F(KernelDescriptors, PreRegistrationTakesTheStoredEntryOfEachIndex) {
  FillTable(m_Host.m_Table);
  const std::vector<CObjectID> before = m_Host.m_Table.m_Entries;
  TKernelState* state = g_KernelState;
  state->m_PreregisterIndex = 1;  // an existing system database

  PreRegisterKernelClasses();

  EXPECT_EQ(state->m_PreregisterIndex, 97);
  // Nothing allocated, 84-90 as they were.
  ASSERT_EQ(m_Host.m_Table.m_Entries.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(m_Host.m_Table.m_Entries[i].GetID(), before[i].GetID()) << i;
  for (const TKernelClass& entry : List()) {
    SCOPED_TRACE(Utf8(entry.m_Name));
    int64_t factory = state->m_FactoryByClassIndex.GetInstance(entry.m_Index);
    if (!entry.m_NewFactory) {
      EXPECT_EQ(factory, 0);
      continue;
    }
    ASSERT_NE(factory, 0);
    EXPECT_EQ(state->m_FactoryByClassObjID.GetInstance(before[entry.m_Index].GetID()), factory);
    // The factory makes the class of this position.
    CAnyObject* made = reinterpret_cast<CAnyFactory*>(factory)->CreateInstance();
    ASSERT_NE(made, nullptr);
    CAnyPtr hold(made);
    EXPECT_EQ(state->m_ClassIndexByTypeKey.GetInstance(registry::TypeKeyOf(made)), entry.m_Index);
    hold.Remove();
  }
  for (uint16_t reserved = kFirstReservedClassIndex; reserved <= kLastReservedClassIndex; ++reserved)
    EXPECT_EQ(state->m_FactoryByClassIndex.GetInstance(reserved), 0) << reserved;
  state->m_PreregisterIndex = 0;
}

// An older table kept the filter's place empty (its build had no filter class): the
// class takes its listed index and fills the entry.
TEST_F(KernelDescriptors, AListedClassWhoseStoredEntryIsEmptyTakesItsIndex) {
  FillTable(m_Host.m_Table);
  m_Host.m_Table.m_Entries[77] = CObjectID();
  g_KernelState->m_PreregisterIndex = 1;  // an existing system database
  ASSERT_TRUE(RegisterAll());
  CClass* filter = m_Host.FindClass(CString(u"CFilter"));
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetClassIDIndex(), 77);
  EXPECT_NE(filter->GetObjectID()->GetID(), 0);
  EXPECT_EQ(m_Host.m_Table.m_Entries[77].GetID(), filter->GetObjectID()->GetID());
  g_KernelState->m_PreregisterIndex = 0;
}

TEST_F(KernelDescriptors, PreRegistrationOnANewTableKeepsTheReservedEntriesEmpty) {
  PreRegisterKernelClasses();

  ASSERT_EQ(m_Host.m_Table.m_Count, 96);
  for (uint16_t reserved = kFirstReservedClassIndex; reserved <= kLastReservedClassIndex; ++reserved)
    EXPECT_EQ(m_Host.m_Table.m_Entries[reserved].GetID(), 0) << reserved;
  for (const TKernelClass& entry : List()) {
    SCOPED_TRACE(Utf8(entry.m_Name));
    CClass* placeholder = entry.m_Index < g_KernelState->m_ClassesByIndex.GetCount()
                              ? g_KernelState->m_ClassesByIndex.GetAt(entry.m_Index)
                              : nullptr;
    EXPECT_EQ(placeholder != nullptr, entry.m_NewFactory != nullptr);
    if (placeholder) {
      EXPECT_EQ(placeholder->GetClassIDIndex(), entry.m_Index);
    }
  }
}

TEST_F(KernelDescriptors, ASecondRegistrationReadsNoTextAndKeepsEveryIndex) {
  ASSERT_TRUE(RegisterAll());
  const int parses = m_Host.m_Parses;
  int built = 0;
  for (const TKernelClass& entry : List()) built += entry.m_NewFactory != nullptr;
  // Every text but the one of the class for another platform, refused by its head.
  EXPECT_EQ(parses, built - 1);
  std::map<std::string, uint16_t> indices;
  for (const TKernelClass& entry : List())
    if (CClass* cls = entry.m_NewFactory ? m_Host.FindClass(CString(entry.m_Name)) : nullptr)
      indices[Utf8(entry.m_Name)] = cls->GetClassIDIndex();

  // Connected again: every text is known by its hash sum, and the one class of another
  // platform, which the registry never keeps, is refused by its head again.
  AutoRegisterKernelClasses();
  EXPECT_EQ(m_Host.m_Parses, parses);
  for (const auto& [name, index] : indices)
    EXPECT_EQ(m_Host.FindClass(CString(platform::FromUtf8(name).c_str()))->GetClassIDIndex(), index) << name;
  // The buffer record is entered once, with this build's size.
  CDictionary<CInteger>* structures = CClass::GetStructureRegistry();
  ASSERT_NE(structures->GetAt(CString(u"CAnyMemoryBuffer")), nullptr);
  EXPECT_EQ(structures->GetAt(CString(u"CAnyMemoryBuffer"))->GetValue(), int64_t(sizeof(CAnyMemoryBuffer)));
  EXPECT_EQ(structures->GetCount(), 1u);
}

}  // namespace
}  // namespace gnx::testing
