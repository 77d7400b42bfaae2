// Recording tools of the utility manager's tests.
#include "recording_tools.h"

#include "gnx/class_table.h"

namespace shelltest {

namespace {

// Both arguments must be string literals: they are joined by adjacency, and the leading u makes
// the whole description UTF-16.
#define TEST_TOOL_CLASS(name, parent)                                                                      \
  u"<class name='" name "' title='' description='' designer='' creator='' copyright='' contactinfo='' " \
  "package='' module='' platform='' version='1.0.0'> <public> <parent name='" parent "'/> </public> </class>"

// Each parent named in the text mirrors the C++ base only for the derived map tool; the other two
// name CAnyUtility, though they derive from it through RecordingTool.
const gnx::TClassRow kTestTools[] = {
    {gnx::NewFactory<RecordingTool>, TEST_TOOL_CLASS("CTestTool", "CAnyUtility")},
    {gnx::NewFactory<MapTool>, TEST_TOOL_CLASS("CMapUtil", "CAnyUtility")},
    {gnx::NewFactory<DerivedMapTool>, TEST_TOOL_CLASS("CDerivedMapUtil", "CMapUtil")},
};

}  // namespace

void RegisterTestTools(gnx::testing::HostDouble& host) {
  host.AddLibrary(u"ShellTests.dll");
  // A copy, since the next line overwrites the member; the caller's current library is put back
  // after registration.
  const std::u16string previous = host.m_Current;
  host.m_Current = u"ShellTests.dll";
  gnx::RegisterClassRows(kTestTools);
  host.m_Current = previous;
}

}  // namespace shelltest
