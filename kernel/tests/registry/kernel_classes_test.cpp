// The kernel's class list and descriptor texts: the stored order, the texts read by
// the kernel's descriptor reader, pre-registration over an existing and a new class
// table, and registration of the whole list, twice.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../sink_capture.h"
#include "gnx/gnml.h"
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
      "CGNXRegEx", "CAnyNameRef", "CForeignKey", "CFieldInfo", "CTableView"};
  std::vector<TKernelClass> list = List();
  ASSERT_EQ(list.size(), std::size(expected));
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(Utf8(list[i].m_Name), expected[i]) << i;
    EXPECT_EQ(list[i].m_Index, i < 83 ? i + 1 : i + 8) << expected[i];
  }
}

class KernelDescriptors : public RegistryTest {
 protected:
  KernelDescriptors() { m_HeapSize = 1 << 23; }
  // The class a text describes, read by the kernel's reader; null with the reader's
  // message as a failure.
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

TEST_F(KernelDescriptors, EveryTextReadsAsItsClassWithItsParentBeforeIt) {
  std::map<std::string, size_t> position;
  std::vector<TKernelClass> list = List();
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(Utf8(list[i].m_Name));
    CClass* cls = Read(list[i]);
    if (!cls) continue;
    CPtr<CClass> hold(cls);
    EXPECT_EQ(Utf8(*cls->GetName()), Utf8(list[i].m_Name));
    EXPECT_EQ(Utf8(*cls->GetVersion()->GetPlatform()).find("WinCE") == std::string::npos,
              Utf8(list[i].m_Name) == "CAnyRequestHandler" || Utf8(*cls->GetVersion()->GetPlatform()).empty());
    // One line, as the kernel carries its texts.
    EXPECT_EQ(std::u16string(list[i].m_Descriptor).find(u'\n'), std::u16string::npos);
    CClass* parent = cls->GetParent();
    if (i == 0) {
      EXPECT_EQ(cls->GetInheritance(), nullptr);  // CAnyObject has none
    } else {
      ASSERT_NE(cls->GetInheritance(), nullptr);
      const CString* parentName = parent ? parent->GetName() : nullptr;
      std::string name = parentName ? Utf8(*parentName) : "";
      if (name.empty()) {
        // The reader keeps a parent it does not know yet by name only; the list's
        // order says the parent is registered first.
        std::u16string text(list[i].m_Descriptor);
        size_t at = text.find(u"<parent name='");
        ASSERT_NE(at, std::u16string::npos);
        at += 14;
        name = Utf8(text.substr(at, text.find(u'\'', at) - at).c_str());
      }
      ASSERT_TRUE(position.count(name)) << "parent " << name << " is not listed before";
    }
    position[Utf8(list[i].m_Name)] = i;
  }
}

TEST_F(KernelDescriptors, TextsKeepTheirQuirks) {
  std::map<std::string, TKernelClass> byName;
  for (const TKernelClass& entry : List()) byName[Utf8(entry.m_Name)] = entry;

  CPtr<CClass> server(Read(byName["CServer"]));
  ASSERT_TRUE(server);
  std::vector<std::string> fields = FieldNames(server.Get());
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

  CPtr<CClass> gnml(Read(byName["CGNML"]));
  ASSERT_TRUE(gnml);
  EXPECT_EQ(gnml->GetFieldCount(), 0u);
  EXPECT_NE(std::u16string(byName["CGNML"].m_Descriptor).find(u"<private> </private>"), std::u16string::npos);

  CPtr<CClass> cls(Read(byName["CClass"]));
  ASSERT_TRUE(cls);
  ASSERT_EQ(cls->GetFieldCount(), 21u);
  CField* deep = cls->GetFieldAt(20);
  EXPECT_EQ(Utf8(deep->GetNameText()), "m_Deep");
  EXPECT_EQ(deep->GetStyle(), CField::kStatic);

  CPtr<CClass> constraint(Read(byName["CConstraint"]));
  ASSERT_TRUE(constraint);
  EXPECT_TRUE(constraint->GetTitle()->IsEmpty());
  EXPECT_FALSE(constraint->HasPackage());
  EXPECT_TRUE(constraint->GetModule()->IsEmpty());
  EXPECT_EQ(Utf8(*constraint->GetParent()->GetName()), "CAnyObject");

  // Cyrillic descriptions are the texts the Windows-1251 table gives.
  CPtr<CClass> archiver(Read(byName["CArchiver"]));
  ASSERT_TRUE(archiver);
  EXPECT_EQ(Utf8(*archiver->GetDescription()), "Класс основного кодека компресии (LZO)");
}


// A stored class table of 95 entries: entry i names the class object of page i.
void FillTable(ClassTableDouble& table) {
  for (uint16_t i = 1; i <= 95; ++i) {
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

  EXPECT_EQ(state->m_PreregisterIndex, 96);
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

TEST_F(KernelDescriptors, PreRegistrationOnANewTableKeepsTheReservedEntriesEmpty) {
  PreRegisterKernelClasses();

  ASSERT_EQ(m_Host.m_Table.m_Count, 95);
  for (uint16_t reserved = kFirstReservedClassIndex; reserved <= kLastReservedClassIndex; ++reserved)
    EXPECT_EQ(m_Host.m_Table.m_Entries[reserved].GetID(), 0) << reserved;
  for (const TKernelClass& entry : List()) {
    SCOPED_TRACE(Utf8(entry.m_Name));
    CClass* placeholder = entry.m_Index < g_KernelState->m_ClassesByIndex.GetCount()
                              ? g_KernelState->m_ClassesByIndex.GetAt(entry.m_Index)
                              : nullptr;
    EXPECT_EQ(placeholder != nullptr, entry.m_NewFactory != nullptr);
    if (placeholder) EXPECT_EQ(placeholder->GetClassIDIndex(), entry.m_Index);
  }
}

TEST_F(KernelDescriptors, RegistersTheWholeListAndReadsNothingOnTheSecondStart) {
  m_Host.m_ReadTexts = true;
  m_Host.AddLibrary(u"gnxkernel.dll");
  m_Host.m_Current = u"gnxkernel.dll";
  PreRegisterKernelClasses();
  {
    SinkCapture sink;
    AutoRegisterKernelClasses();
    EXPECT_EQ(sink.Output().find("internal"), std::string::npos) << sink.Output();
  }
  const int parses = m_Host.m_Parses;
  std::map<std::string, uint16_t> indices;
  for (const TKernelClass& entry : List()) {
    if (!entry.m_NewFactory) continue;
    SCOPED_TRACE(Utf8(entry.m_Name));
    CClass* cls = m_Host.FindClass(CString(entry.m_Name));
    if (Utf8(entry.m_Name) == "CAnyRequestHandler") {
      EXPECT_EQ(cls, nullptr);  // a class for another platform
      continue;
    }
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->GetClassIDIndex(), entry.m_Index);
    EXPECT_FALSE(cls->IsUserDefined());
    indices[Utf8(entry.m_Name)] = cls->GetClassIDIndex();
  }

  // The second start: every text is known by its hash sum.
  AutoRegisterKernelClasses();
  EXPECT_EQ(m_Host.m_Parses, parses);
  for (const auto& [name, index] : indices)
    EXPECT_EQ(m_Host.FindClass(CString(platform::FromUtf8(name).c_str()))->GetClassIDIndex(), index) << name;
}

}  // namespace
}  // namespace gnx::testing
