// The program's registration in the light class registry: the classes in their order
// with their packages, modules and parents, and tools made by class name.
#include <string>
#include <vector>

#include "admin/dba_start_utility.h"
#include "gnx/class.h"
#include "gnx/testing/registry_fixture.h"
#include "gnx/testing/sink_capture.h"
#include "gnxsys/exception.h"
#include "mapview/map_util.h"
#include "platform/utf16.h"
#include "shell/registration.h"

namespace {

std::string Text(const gnx::CString* text) { return text ? platform::ToUtf8(text->GetBuffer()) : "(none)"; }

class ProgramRegistrationTest : public gnx::testing::ClassRegistryTest {
 protected:
  void SetUp() override {
    ClassRegistryTest::SetUp();
    ASSERT_TRUE(RegisterLibrary("libGNXGraphics.so", u"GNXGraphics.dll"));
    ASSERT_TRUE(RegisterLibrary("libGNXGeoObject.so", u"GNXGeoObject.dll"));
    m_Classes = m_Host.AddLibrary(u"QuorlanPDA.exe");
    m_Host.m_Current = u"QuorlanPDA.exe";
    gnx::testing::SinkCapture sink;
    try {
      qrl::RegisterProgramClasses();
    } catch (const gnxsys::CException& e) {
      FAIL() << platform::ToUtf8(e.GetText()) << "\n" << sink.Output();
    }
    m_Host.m_Current.clear();
  }
  gnx::CArray<gnx::CClass>* m_Classes = nullptr;
};

TEST_F(ProgramRegistrationTest, ClassesInTheirOrderWithPackageModuleAndParent) {
  struct Row {
    const char* name;
    const char* package;
    const char* module;
    const char* parent;
  };
  const Row rows[] = {
      {"CQuorlanUtility", "gnx.extension.utility", "UtilityManager", "CAnyUtility"},
      {"CQuorlanDBAStartUtility", "gnx.startutility", "QuorlanAdmin", "CQuorlanUtility"},
      {"CQuorlanFindObjectStartUtility", "gnx.extension.utility.mappertask", "QuorlanFindObject", "CQuorlanUtility"},
      {"CQueryUtility", "gnx.extension.utility.mappertask", "QuorlanQueryUtil", "CQuorlanUtility"},
      {"CMapUtil", "gnx.extension.utility", "MapperUtility", "CAnyUtility"},
      {"CGpsUtility", "gnx.extension.utility.mappertask", "QuorlanGpsUtil", "CQuorlanUtility"},
      {"CQuorlanGraphUtility", "gnx.extension.utility.mappertask", "QuorlanGraphUtility", "CQuorlanUtility"},
      {"CGraphEditUtility", "gnx.extension.utility.mappertask", "QuorlanGraphUtility", "CQuorlanUtility"},
      {"CQuorlanFindObjectUtility", "gnx.extension.utility.qrl", "QuorlanFindObject", "CQuorlanUtility"},
  };
  ASSERT_NE(m_Classes, nullptr);
  ASSERT_EQ(m_Classes->GetCount(), std::size(rows));
  for (uint32_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    gnx::CClass* c = m_Classes->GetAt(i);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Text(c->GetName()), rows[i].name);
    EXPECT_EQ(Text(c->GetPackage()), rows[i].package);
    EXPECT_EQ(Text(c->GetModule()), rows[i].module);
    ASSERT_NE(c->GetParent(), nullptr);
    EXPECT_EQ(Text(c->GetParent()->GetName()), rows[i].parent);
    EXPECT_EQ(c->GetFieldCount(), 0u);
  }
}

TEST_F(ProgramRegistrationTest, ToolsAreMadeByClassName) {
  gnx::CClass* start = m_Host.FindClass(gnx::CString(u"CQuorlanDBAStartUtility"));
  ASSERT_NE(start, nullptr);
  gnx::CAnyObject* made = start->CreateInstance();
  EXPECT_NE(dynamic_cast<qrl::CQuorlanDBAStartUtility*>(made), nullptr);
  gnx::CClass* mapper = m_Host.FindClass(gnx::CString(u"CMapUtil"));
  ASSERT_NE(mapper, nullptr);
  gnx::CAnyObject* map = mapper->CreateInstance();
  ASSERT_NE(dynamic_cast<qrl::CMapUtil*>(map), nullptr);
  EXPECT_EQ(map->GetClass(), mapper);
  // The map tool does not count as a CQuorlanUtility by its registered parents.
  EXPECT_FALSE(mapper->IsClass(u"CQuorlanUtility"));
}

}  // namespace
