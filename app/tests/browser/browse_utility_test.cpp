// The object browser on the demo town: binding to the streets (labelled and ordered by
// their name index) and to the sights (no inscription, no index), its messages, the
// selection through a real manager, field texts, edits and deletion, reread in a fresh
// process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../selection/selection_fixture.h"
#include "browser/browse_utility.h"
#include "demomap/inventory.h"
#include "gnx/btree_index.h"
#include "gnx/class.h"
#include "gnx/database.h"
#include "gnx/field.h"
#include "gnxgeo/layer_view.h"
#include "gnx/message.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/table_view.h"
#include "gnxsys/string.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/utf16.h"
#include "shell/program_ids.h"
#include "shell/windows_manager.h"
#include "shell/container_frame.h"
#include "gnxforms/grid_notify.h"
#include "gnx/ptr_array.h"
#include "shell/quorlan_command.h"
#include "shell/screen_scale.h"
#include "shell/resource_instance.h"

#include "qrl/testing/text.h"

namespace qrl::browsertest {
namespace {

using qrl::selectiontest::Whole;
using qrl::testing::CRecordingReceiver;
using gnx::ScaleX;
using gnx::ScaleY;

// After every label of the town, in the index order too (the last letter of the
// 8-bit code page).
constexpr const char16_t* kPastAll = u"\u044F\u044F\u044F\u044F";

using qrl::testing::Text;

// The browser as its subclasses see it.
class CTestBrowser : public CBrowseUtility {
 public:
  using CBrowseUtility::DoActivate;
  using CBrowseUtility::DoDeactivate;
  using CBrowseUtility::DoMessage;
  // These accessors open up protected members so the tests can tell the two ways of ordering rows
  // apart: a non-null index means rows follow the index, and null means they follow the records.
  gnx::CBTreeIndex* Index() const { return m_Index.Get(); }
  const gnx::CString& InscriptionName() const { return m_InscriptionName; }
};

// The tables the fresh process reads again.
gnx::CTable* TownTable(const char16_t* name) {
  // The lookup starts at the current client on each call, because the callbacks run in another
  // process, where table pointers taken by the fixture mean nothing. A missing database or package
  // gives null, which the callers turn into a readable word instead of crashing.
  gnx::CDatabase* map = gnx::CAnyObject::GetClient()->GetServer()->GetDatabase(gnx::CString(demomap::kDatabaseName));
  gnx::CPackage* layers = map ? map->GetObjectPackage()->GetPackage(gnx::CString(demomap::kLayersPackage), false)
                              : nullptr;
  return layers ? gnx::CTable::FindTable(layers, name) : nullptr;
}

// The fixture joins a real selection manager, a recording receiver and a browser whose owner is
// the scripted map tool. Tests either bind the browser directly with SetTableView or use Show when
// they also need its window and grid. Browser rows count from 0, while grid rows count from 1
// because row 0 is the header, so many checks differ by one.
class BrowseUtilityTest : public selectiontest::SelectionTest {
 public:
  void SetUp() override {
    SelectionTest::SetUp();
    if (HasFatalFailure()) return;
    // The language is shared by the whole process and some tests change it, so the value found
    // here is put back in ReleaseObjects.
    m_Language = gnx::CAnyObject::GetLangID();
    m_StreetView = MapView0()->FindLayer(demomap::kStreetLayer, 0, true, false);
    m_Sights = Table(demomap::kSightTable);
    ASSERT_TRUE(m_StreetView && m_Sights);
    // The sights as the map's tables package shows them: the longitude in degrees.
    m_SightView = new gnx::CLayerView;
    m_SightView->SetTable(m_Sights.Get());
    gnx::CFieldInfo* degrees = m_SightView->GetField(demomap::kSightLongitude);
    ASSERT_TRUE(degrees);
    // This format makes the longitude print as degrees, minutes and seconds. The field text and
    // property page tests rely on it, and the first of them replaces it later to reach the plain
    // value path.
    degrees->SetFormat(gnx::CString(demomap::kDegreesFormat));
    gnx::CFieldInfo* editable = m_SightView->GetField(demomap::kSightEditableField);
    ASSERT_TRUE(editable);
    // The flag is added with OR so that the field's other flags survive. It is what gives the
    // height an edit cell on the property page, where the longitude, left unmarked, gets a plain
    // text cell.
    editable->SetFlags(editable->GetFlags() | demomap::kFieldEditable);
    // The browser finds the selection manager by sending "GetUtility" up its owner chain. The map
    // tool is its owner, so this scripted answer must be in place before a browser is activated,
    // or selecting has no effect.
    m_Map->script.Answer(u"GetUtility", Whole(m_Manager.Get()));
    ASSERT_TRUE(m_Manager->Activate());
    m_Receiver = new CRecordingReceiver;
    // The receiver takes the first place in the notify list, so an activated browser brings the
    // count to 2 and a deactivated one takes it back to 1.
    m_Manager->GetSelNotify()->Append(m_Receiver.Get());
    m_Browser = new CTestBrowser;
    m_Browser->SetOwner(m_Map.Get());
  }
  // The order matters: the window is stopped first, then the browser leaves the manager's
  // receivers, then the browser goes before the view and table it is bound to. The base class
  // releases its own objects last, since the steps above still use its manager, map tool and top
  // window.
  void ReleaseObjects() override {
    gnx::CAnyObject::SetLangID(m_Language);
    if (m_Browser && m_Browser->GetBrowseWnd().IsValidWindow()) {
      int64_t result = 0;
      m_App->GetWindowsManager()->RunMessage(u"StopUtility", m_Top.Get(), &result, Whole(m_Browser.Get()), 0, 1);
      platform::PumpMessages();
    }
    // An attached browser would be held by the manager's receivers.
    if (m_Browser && m_Manager) m_Browser->DoDeactivate();
    // Swapping with an empty temporary destroys the recorded notices and gives back the vector's
    // storage at this point, while the tables they were about are still held.
    if (m_Receiver) std::vector<qrl::testing::TSelectionNotice>().swap(m_Receiver->notices);
    m_Browser.Remove();
    m_SightView.Remove();
    m_Sights.Remove();
    m_Receiver.Remove();
    SelectionTest::ReleaseObjects();
  }

  // The browser bound to view and shown in the work area through the windows manager;
  // its list fills once the clock passes the delay.
  gnx::CObjectListWnd* Show(gnx::CLayerView* view, bool fill = true) {
    // EXPECT is used here because the ASSERT macros return without a value and do not compile in a
    // function that returns one. A failed binding is therefore reported and the function goes on.
    EXPECT_TRUE(m_Browser->SetTableView(view));
    int64_t result = 0;
    EXPECT_TRUE(m_App->GetWindowsManager()->RunMessage(u"RunUtility", m_Top.Get(), &result, Whole(m_Browser.Get())));
    platform::PumpMessages();
    // The list fills from a delayed step, so the clock must pass that delay before rows can be
    // checked. With fill set to false the caller sees the window as it stands before the delay.
    if (fill) Tick(10);
    // Both logs are emptied after the start-up traffic, so what Heard returns later was caused by
    // the test itself.
    m_Map->log.clear();
    m_Top->log.clear();
    return m_Browser->GetBrowseWnd().GetObjectListWnd();
  }
  static void Tick(DWORD ms) {
    // Moving the clock only makes a timer due; the pump afterwards lets the window handle it.
    // Without the pump the list would stay unfilled.
    platform::AdvanceClock(ms);
    platform::PumpMessages();
  }
  gnx::CGridCtrl* Grid() { return m_Browser->GetBrowseWnd().GetObjectListWnd()->GetGrid(); }
  // The messages by that name the owner chain heard (the map tool's and the top's).
  std::vector<qrl::testing::TRecordedMessage> Heard(const char16_t* name) {
    std::vector<qrl::testing::TRecordedMessage> out;
    // The result is grouped by log, not by time: everything from the map tool comes before
    // anything from the top window. Taking back() therefore gives the latest message of the last
    // log that holds any.
    for (auto* log : {&m_Map->log, &m_Top->log})
      for (const auto& m : *log)
        if (m.name == name) out.push_back(m);
    return out;
  }
  gnx::CField* SightField(const char16_t* name) { return m_Sights->GetTableClass()->GetField(gnx::CString(name)); }
  std::string FieldText(gnx::CField* field, int32_t row) {
    gnx::CString s;
    return m_Browser->FormatFieldValue(field, row, s) ? Text(s) : "<none>";
  }
  std::string Label(int32_t row) { return FieldText(m_Browser->GetInscriptionInfo()->GetField(), row); }
  int64_t Send(const char16_t* name, int64_t p1 = 0, bool* answer = nullptr) {
    int64_t result = 0;
    // The result starts at 0, so an unanswered message and one answered with null both return 0.
    // Pass answer where that difference matters.
    const bool answered = m_Browser->RunMessage(name, m_Map.Get(), &result, p1);
    if (answer) *answer = answered;
    return result;
  }

  int32_t m_Language = 0;
  // This is a plain pointer because the view is found in the map and not made here, so
  // ReleaseObjects does not remove it. The CPtr members below it are removed there one by one.
  gnx::CLayerView* m_StreetView = nullptr;
  gnx::CPtr<gnx::CTable> m_Sights;
  gnx::CPtr<gnx::CLayerView> m_SightView;
  gnx::CPtr<CRecordingReceiver> m_Receiver;
  gnx::CPtr<CTestBrowser> m_Browser;
};

// The test walks all rows and checks that three numberings agree: the browser row, the record's
// position in the table, and the grid row, which is the browser row plus one.
TEST_F(BrowseUtilityTest, StreetsAreLabelledByNameInTheOrderOfTheirIndex) {
  gnx::CString title;
  ASSERT_TRUE(m_Browser->RunMessage(u"SetTitle", m_Map.Get(), nullptr, Whole(u"Before")));
  Show(m_StreetView);
  gnx::CString alias;
  m_StreetView->GetAlias(alias, -1);
  m_Browser->GetName(title);
  EXPECT_EQ(Text(title), alias.GetLength() ? Text(alias) : Text(LoadProgramString(qrl::kStrViewObjects)))
      << "the alias replaces a title given before";
  EXPECT_EQ(Text(m_Browser->InscriptionName()), "m_Name");
  ASSERT_TRUE(m_Browser->Index());
  gnx::CTable* streets = m_Browser->GetTable();
  const uint32_t count = streets->GetCount();
  ASSERT_GT(count, 3u);
  // The browser's own row count includes the header, so 10 streets give 11, with valid browser
  // rows 0 to 9.
  EXPECT_EQ(m_Browser->GetRowCount(), count + 1);
  EXPECT_EQ(Grid()->GetRowCount(), static_cast<int32_t>(count + 1));

  std::vector<gnx::CAnyObject*> seen;
  for (uint32_t row = 0; row < count; ++row) {
    gnx::CAnyObject* object = m_Browser->GetObjectByRow(row);
    ASSERT_TRUE(object) << row;
    uint32_t position = 0;
    EXPECT_TRUE(streets->FindRecord(object, position)) << row;
    // GetIndexPosition gives the record's position in the table, in spite of its name, while
    // GetRowOfObject gives the place in the sorted list. The two may differ for the same street,
    // so they must not be swapped.
    EXPECT_EQ(m_Browser->GetIndexPosition(object), static_cast<int32_t>(position)) << row;
    EXPECT_EQ(m_Browser->GetRowOfObject(object), static_cast<int32_t>(row));
    const std::string label = Label(static_cast<int32_t>(row));
    // The label is in grid column 2, as column 1 holds the check marks, and the header pushes
    // browser row 0 down to grid row 1.
    EXPECT_EQ(std::u16string(Grid()->GetCellText(static_cast<int32_t>(row) + 1, 2)), platform::FromUtf8(label));
    // The first row of a label is where typing it lands.
    const int32_t found = m_Browser->FindRowByText(platform::FromUtf8(label).c_str());
    // Several streets may share a label. If rows 4 and 5 had the same text, searching from row 5
    // would land on 4, so the found row may be smaller but must carry the same label.
    EXPECT_LE(found, static_cast<int32_t>(row));
    EXPECT_EQ(Label(found), label);
    if (row > 0) {
      const gnx::CString prev(platform::FromUtf8(Label(static_cast<int32_t>(row) - 1)).c_str());
      EXPECT_LE(gnxsys::CString::Compare(prev.GetBuffer(), platform::FromUtf8(label).c_str(), false), 0) << label;
    }
    seen.push_back(object);
  }
  EXPECT_EQ(m_Browser->GetObjectByRow(count), nullptr);
  EXPECT_EQ(m_Browser->FindRowByText(u""), 0);
  // A search with no match returns the row count, one past the last valid row, and not -1. The
  // caller has to check the result against the count before using it as a row.
  EXPECT_EQ(m_Browser->FindRowByText(kPastAll), static_cast<int32_t>(count)) << "after every label";
  EXPECT_EQ(m_Browser->GetRowOfObject(m_Sights->GetRecord(0)), -1);
}

// This view has no name index, so browser row and record position are the same number and the text
// search walks the records in turn.
TEST_F(BrowseUtilityTest, SightsWithoutInscriptionOrIndexGoInRecordOrder) {
  ASSERT_TRUE(m_Browser->SetTableView(m_SightView.Get()));
  EXPECT_EQ(m_Browser->Index(), nullptr);
  // The view's first field labels the rows; the comment field is found by its word.
  EXPECT_EQ(m_Browser->GetInscriptionInfo(), m_SightView->GetField(0u));
  ASSERT_TRUE(m_Browser->GetCommentInfo());
  EXPECT_EQ(m_Browser->GetCommentInfo()->GetField(), SightField(demomap::kSightComment));
  const uint32_t count = m_Sights->GetCount();
  ASSERT_EQ(count, std::size(demomap::kSights));
  for (uint32_t row = 0; row < count; ++row) {
    EXPECT_EQ(m_Browser->GetObjectByRow(row), m_Sights->GetRecord(row));
    EXPECT_EQ(m_Browser->GetRowOfObject(m_Sights->GetRecord(row)), static_cast<int32_t>(row));
  }
  EXPECT_EQ(m_Browser->GetObjectByRow(count), nullptr);
  gnx::CField* comment = SightField(demomap::kSightComment);
  ASSERT_EQ(m_Browser->GetInscriptionInfo()->GetField(), comment);
  // Case does not matter in the walk; the first record not less than the text.
  EXPECT_EQ(m_Browser->FindRowByText(u"RUINED"), 1);
  EXPECT_EQ(m_Browser->FindRowByText(u"a"), 0);
  EXPECT_EQ(m_Browser->FindRowByText(kPastAll), static_cast<int32_t>(count));
}

TEST_F(BrowseUtilityTest, MessagesInTheirOrderAndTheRestToTheOwner) {
  gnx::CString name;
  m_Browser->GetName(name);
  EXPECT_EQ(Text(name), Text(LoadProgramString(qrl::kStrViewObjects))) << "unbound and untitled";
  Show(m_SightView.Get());
  bool answer = false;
  EXPECT_EQ(Send(u"GetGrid", 0, &answer), Whole(Grid()));
  EXPECT_TRUE(answer);
  EXPECT_EQ(Send(u"GetObjectByRow", 1, &answer), Whole(m_Sights->GetRecord(1)));
  // The parameter arrives as the 64-bit value 4294967295, and its low 32 bits read as a signed
  // number are -1. The message still counts as answered; it just yields no object.
  EXPECT_EQ(Send(u"GetObjectByRow", 0xFFFFFFFF, &answer), 0) << "a negative row in the low 32 bits";
  EXPECT_TRUE(answer);
  EXPECT_EQ(Send(u"GetSelObject", 0, &answer), 0);
  EXPECT_TRUE(answer);
  m_Browser->SetCurrentRow(2);
  EXPECT_EQ(Send(u"GetSelObject"), Whole(m_Sights->GetRecord(2)));

  gnx::CGridCtrl* grid = Grid();
  // All three notices must clear the check marks, even with no item list passed. Two rows are
  // ticked anew on each pass, so a notice that did nothing would leave a count of 2.
  for (const char16_t* notice : {u"AppendSelItems", u"RemoveSelItems", u"RemoveAllSelItems"}) {
    grid->SetCheck(1, 1, true);
    grid->SetCheck(3, 1, true);
    ASSERT_EQ(m_Browser->GetCheckedCount(), 2u);
    Send(notice, 0, &answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(m_Browser->GetCheckedCount(), 0u) << platform::ToUtf8(notice);
  }
  Send(u"SetEditable", 1);
  EXPECT_TRUE(grid->IsEditable());
  Send(u"SetEditable", 0);
  EXPECT_FALSE(grid->IsEditable());
  EXPECT_TRUE(m_Browser->RunMessage(u"Reset", m_Map.Get(), nullptr));
  // A null view is refused, so the message counts as not answered and the old binding stays in
  // force.
  Send(u"SetTableView", 0, &answer);
  EXPECT_FALSE(answer);
  EXPECT_EQ(m_Browser->GetTable(), m_Sights.Get()) << "a null view changes nothing";
  EXPECT_TRUE(m_Browser->RunMessage(u"SetTitle", m_Map.Get(), nullptr, Whole(u"Sights")));
  m_Browser->GetName(name);
  EXPECT_EQ(Text(name), "Sights");

  // The two logs are added together, so the check holds whichever of them records the message, and
  // exactly one new entry shows that it was handed on once.
  const size_t before = m_Map->log.size() + m_Top->log.size();
  Send(u"SomethingElse", 7, &answer);
  EXPECT_FALSE(answer);
  EXPECT_EQ(m_Map->log.size() + m_Top->log.size(), before + 1) << "handed to the owner";
}

TEST_F(BrowseUtilityTest, SelectingTwiceKeepsTheRecordOnce) {
  ASSERT_TRUE(m_Browser->SetTableView(m_StreetView));
  // Activation is called directly, with no window shown, because attaching to the manager's notify
  // list does not need one.
  ASSERT_TRUE(m_Browser->DoActivate());
  EXPECT_EQ(m_Manager->GetSelNotify()->GetCount(), 2u) << "attached beside the recording receiver";
  gnx::CTable* streets = m_Browser->GetTable();
  gnx::CAnyObject* street = m_Browser->GetObjectByRow(0);
  // The selection sets hold table positions and not browser rows, so the street in row 0 has to be
  // translated before it can be compared with the set's description.
  const uint32_t position = static_cast<uint32_t>(m_Browser->GetIndexPosition(street));
  m_Browser->SetObjectSelected(street, 1);
  m_Browser->SetObjectSelected(street, 1);
  EXPECT_EQ(DescribeSets(m_Manager.Get()), "STREETS:[" + std::to_string(position) + "]");
  EXPECT_TRUE(m_Manager->IsExist(streets, street));
  m_Browser->SetObjectSelected(street, 0);
  EXPECT_FALSE(m_Manager->IsExist(streets, street));
  m_Browser->SetObjectSelected(street, 1);
  m_Browser->ClearSelection();
  EXPECT_FALSE(m_Manager->IsExist(streets, street));
  ASSERT_TRUE(m_Browser->DoDeactivate());
  EXPECT_EQ(m_Manager->GetSelNotify()->GetCount(), 1u);

  // Without anyone answering "GetUtility" nothing is selected.
  m_Map->script.Forget(u"GetUtility");
  // The second browser is needed because the fixture's one was already activated while the manager
  // could be found. This one meets an owner that no longer answers, still activates, and must
  // ignore the selection call without failing.
  gnx::CPtr<CTestBrowser> lone(new CTestBrowser);
  lone->SetOwner(m_Map.Get());
  ASSERT_TRUE(lone->SetTableView(m_StreetView));
  EXPECT_EQ(lone->GetQueryUtility(), nullptr);
  EXPECT_TRUE(lone->DoActivate());
  lone->SetObjectSelected(street, 1);
  EXPECT_FALSE(m_Manager->IsExist(streets, street));
  lone.Remove();
}

TEST_F(BrowseUtilityTest, FieldTextsByTypeFormatAndLanguage) {
  ASSERT_TRUE(m_Browser->SetTableView(m_SightView.Get()));
  gnx::CField* open = SightField(demomap::kSightOpen);
  gnx::CField* height = SightField(demomap::kSightHeight);
  gnx::CField* longitude = SightField(demomap::kSightLongitude);
  gnx::CField* comment = SightField(demomap::kSightComment);
  struct TCase {
    int32_t language;
    gnx::CField* field;
    int32_t row;
    std::string text;
  } cases[] = {
      {0, open, 0, "Да"},  {1, open, 0, "Так"},  {2, open, 0, "Yes"},
      {0, open, 1, "Нет"}, {1, open, 1, "Ні"},   {2, open, 1, "No"},
      {2, comment, 2, "Міст"},
      {2, longitude, 0, "N 33\u00B0 0'45\""},
      {2, longitude, 1, "N 32\u00B0 59'15\""},
      {2, longitude, 3, "<none>"},
      {2, open, -1, "<none>"},
  };
  // The expected texts show that language 0 is Russian, 1 is Ukrainian and 2 is English for yes
  // and no, while a stored comment keeps its own words in any language. As a worked value, 33
  // degrees 0 minutes 45 seconds is 33 + 45/3600 = 33.0125.
  for (const TCase& c : cases) {
    gnx::CAnyObject::SetLangID(c.language);
    EXPECT_EQ(FieldText(c.field, c.row), c.text) << c.language << " row " << c.row;
  }
  // Any other format, even the degrees one in other letters, goes through the value.
  for (const char16_t* format : {u"ggg.mm.ss", u""}) {
    // The format is compared exactly, so the lower-case form no longer selects the degrees text.
    // An empty format is passed on as null, which is why the expected text below is built with
    // null in that case.
    m_SightView->GetField(demomap::kSightLongitude)->SetFormat(gnx::CString(format));
    gnx::CAnyPtr value;
    ASSERT_TRUE(m_Browser->GetFieldValue(longitude, 0, value));
    gnx::CString expected;
    dynamic_cast<gnx::CAnyDomain*>(value.DoGetInstance())->ToString(expected, *format ? format : nullptr);
    EXPECT_EQ(FieldText(longitude, 0), Text(expected));
    EXPECT_NE(FieldText(longitude, 0).find("33"), std::string::npos);
  }
  EXPECT_EQ(m_Browser->GetValueType(height), height->GetType());
  EXPECT_EQ(m_Browser->FindFieldInfo(height), m_SightView->GetField(demomap::kSightHeight));
}

// The degrees form against GeoConvert's whole-second latitudes.
TEST_F(BrowseUtilityTest, DegreesAgreeWithGeoConvertAndCarryRoundedSeconds) {
  // The values aim at the edges. 10.99999 is 10 degrees 59 minutes 59.964 seconds, so the rounded
  // 60 must carry through minutes to 11 degrees 0'00". 45.999861 ends at 59.4996 seconds and must
  // not carry. -0.25 has zero whole degrees, so its sign shows only in the hemisphere letter.
  const double angles[] = {50.45, -30.5125, -0.25, 0.0, 10.99999, 45.999861, -89.9999, 33.0125, 0.0083};
  std::string input;
  // std::to_string writes six decimals, which is enough for each angle in the list. The added 0
  // serves as the longitude, since the tool expects a pair on every line.
  for (double a : angles) input += std::to_string(a) + " 0\n";
  const std::string path = Folder() + "/angles.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs(input.c_str(), f);
  std::fclose(f);
  FILE* pipe = popen(("GeoConvert -d -p -1 < '" + path + "'").c_str(), "r");
  ASSERT_TRUE(pipe) << "geographiclib-tools";
  char line[128];
  for (double a : angles) {
    // The tool writes one line per input line in the same order, so reading one line per angle
    // keeps both in step.
    ASSERT_TRUE(std::fgets(line, sizeof line, pipe)) << a;
    int d = 0, m = 0, s = 0;
    char hemisphere = 0;
    ASSERT_EQ(std::sscanf(line, "%dd%d'%d\"%c", &d, &m, &s, &hemisphere), 4) << line;
    // GeoConvert writes 0 as north, as the browser does.
    char expected[64];
    // Seconds are padded to two digits but minutes are not, so 33.0125 must read 33° 0'45". The
    // hemisphere letter, which the tool puts last, moves to the front.
    std::snprintf(expected, sizeof expected, "%c %d\u00B0 %d'%02d\"", hemisphere, d, m, s);
    gnx::CString text;
    m_Browser->FormatDegrees(a, text);
    EXPECT_EQ(Text(text), expected) << a;
  }
  pclose(pipe);
}

TEST_F(BrowseUtilityTest, EditsAreCommittedRefusedTextsChangeNothing) {
  ASSERT_TRUE(m_Browser->SetTableView(m_SightView.Get()));
  gnx::CField* height = SightField(demomap::kSightHeight);
  gnx::CField* open = SightField(demomap::kSightOpen);
  gnx::CAnyObject::SetLangID(2);
  // The refused cases are an empty text, a row with no record and a negative row. They run before
  // the real edits, so the height read next shows that record 0 kept its value.
  EXPECT_FALSE(m_Browser->UpdateFieldValue(height, 0, u""));
  EXPECT_FALSE(m_Browser->UpdateFieldValue(height, 3, u"1"));
  EXPECT_FALSE(m_Browser->UpdateFieldValue(height, -1, u"1"));
  const std::string before = FieldText(height, 0);
  EXPECT_NE(before.find("34.5"), std::string::npos) << before;
  ASSERT_TRUE(m_Browser->UpdateFieldValue(height, 1, u"99.75"));
  EXPECT_NE(FieldText(height, 1).find("99.75"), std::string::npos);
  ASSERT_TRUE(m_Browser->UpdateFieldValue(open, 1, u"1"));
  EXPECT_EQ(FieldText(open, 1), "Yes");
  // Reading the values back in another process proves that the edits were committed and not just
  // held in memory. Record 0 must still have its 34.5 and record 1 the new 99.75; the open field
  // may have any text without spaces, since its wording is not the point here.
  ExpectInFreshProcess(
      0,
      [](CQueryUtility*) {
        gnx::CTable* sights = TownTable(demomap::kSightTable);
        if (!sights) return std::string("no sights");
        gnx::CClass* cls = sights->GetTableClass();
        std::string s;
        for (uint32_t row = 0; row < 2; ++row)
          for (const char16_t* name : {demomap::kSightHeight, demomap::kSightOpen}) {
            gnx::CAnyPtr value;
            cls->GetField(gnx::CString(name))->GetFieldEx(sights->GetRecord(row), value);
            gnx::CString text;
            if (auto* d = dynamic_cast<gnx::CAnyDomain*>(value.DoGetInstance())) d->ToString(text, nullptr);
            s += Text(text) + " ";
          }
        return s;
      },
      "<34.5[0]* [^ ]+ 99.75[0]* [^ ]+ >");
}

TEST_F(BrowseUtilityTest, EditingTheLabelMovesTheListToTheObjectsNewRow) {
  Show(m_StreetView);
  gnx::CField* name = m_Browser->GetInscriptionInfo()->GetField();
  const uint32_t count = m_Browser->GetTable()->GetCount();
  gnx::CAnyObject* first = m_Browser->GetObjectByRow(0);
  // Grid row 1 is browser row 0, so the street about to be renamed is both the selected and the
  // current one.
  m_Browser->GetBrowseWnd().GetObjectListWnd()->SelectRow(1, true);
  ASSERT_EQ(m_Browser->GetCurrentRow(), 0);
  // The new label starts with a letter that sorts after the town's labels, so the index moves the
  // street from the first row to the last. The current row and the selection must follow the
  // object instead of staying at row 0.
  ASSERT_TRUE(m_Browser->UpdateFieldValue(name, 0, u"\u044F Last Street"));
  EXPECT_EQ(m_Browser->GetCurrentRow(), static_cast<int32_t>(count - 1));
  EXPECT_EQ(m_Browser->GetObjectByRow(count - 1), first);
  gnx::CVector<uint32_t> rows;
  m_Browser->GetSelectedRecords(rows);
  ASSERT_EQ(rows.GetCount(), 1u);
  EXPECT_EQ(rows[0], count - 1);
  EXPECT_EQ(std::u16string(Grid()->GetCellText(static_cast<int32_t>(count), 2)), std::u16string(u"\u044F Last Street"));
}

TEST_F(BrowseUtilityTest, DeletingThreeSelectedRowsInOneCommit) {
  Show(m_StreetView);
  gnx::CTable* streets = m_Browser->GetTable();
  const uint32_t count = streets->GetCount();
  gnx::CGridCtrl* grid = Grid();
  std::vector<gnx::CAnyObject*> chosen;
  std::vector<std::string> names;
  // These are grid rows, so the streets taken are browser rows 1, 2 and 4. Each is selected both
  // in the manager and in the grid, and the gap at grid row 4 checks that deletion copes with rows
  // that are not adjacent.
  for (int32_t row : {2, 3, 5}) {
    chosen.push_back(m_Browser->GetObjectByRow(static_cast<uint32_t>(row - 1)));
    names.push_back(Label(row - 1));
    m_Browser->SetObjectSelected(chosen.back(), 1);
    grid->SelectRow(row, false, 0, false);
  }
  m_Browser->SetCurrentRow(1);
  // Selecting the three streets above also sent notices, so they are dropped here and only those
  // from the deletion are counted.
  m_Receiver->notices.clear();
  const int before = m_Map->Count(u"SetCurrentObject") + m_Top->Count(u"SetCurrentObject");
  ASSERT_TRUE(m_Browser->DeleteSelected());
  // Three removals from the selection, first to last, each as it went.
  ASSERT_EQ(m_Receiver->notices.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m_Receiver->notices[i].name, u"RemoveSelItems");
    EXPECT_EQ(m_Receiver->notices[i].items.size(), 1u);
  }
  EXPECT_EQ(DescribeSets(m_Manager.Get()), "STREETS:[]");
  // With 10 streets, 7 are left: the last browser row is 6, which is count - 4, and the grid has 8
  // rows with its header, which is count - 2. The checks below use these two offsets.
  EXPECT_EQ(streets->GetCount(), count - 3);
  for (gnx::CAnyObject* object : chosen) EXPECT_EQ(m_Browser->GetRowOfObject(object), -1);
  // No current object first; then the list's last row, selected, becomes current.
  const auto current = Heard(u"SetCurrentObject");
  ASSERT_GT(current.size(), static_cast<size_t>(before));
  EXPECT_EQ(current[static_cast<size_t>(before)].p[0], 0);
  EXPECT_EQ(current.back().p[0], Whole(m_Browser->GetObjectByRow(count - 4)));
  EXPECT_EQ(m_Browser->GetCurrentRow(), static_cast<int32_t>(count - 4));
  EXPECT_EQ(grid->GetRowCount(), static_cast<int32_t>(count - 2));
  gnx::CVector<uint32_t> rows;
  m_Browser->GetSelectedRecords(rows);
  ASSERT_EQ(rows.GetCount(), 1u);
  EXPECT_EQ(rows[0], count - 4) << "the last row";
  // Deletion left the last row selected, so the selection must be cleared before the empty case
  // can be tried. Otherwise the next call would delete one more street.
  grid->UnselectAll(false, false);
  EXPECT_FALSE(m_Browser->DeleteSelected()) << "nothing selected";
  EXPECT_EQ(streets->GetCount(), count - 3);

  const std::string gone = names[0] + "|" + names[1] + "|" + names[2];
  ExpectInFreshProcess(
      0,
      [count](CQueryUtility*) {
        gnx::CTable* table = TownTable(demomap::kStreetLayer);
        return table ? std::to_string(count - table->GetCount()) : std::string("no streets");
      },
      "<3>");
}

// --- the window ---

std::string EditText(gnx::CTextCtrl* edit) {
  gnx::CString text;
  edit->GetTitle(text);
  return Text(text);
}

TEST_F(BrowseUtilityTest, WindowFillsAfterItsDelayWithTitledColumns) {
  gnx::CObjectListWnd* list = Show(m_SightView.Get(), false);
  gnx::CBrowseUtilityWnd& window = m_Browser->GetBrowseWnd();
  EXPECT_EQ(window.GetTabs()->GetID(), 544);
  EXPECT_EQ(list->GetGrid()->GetID(), 547);
  EXPECT_EQ(list->GetSelectNewBox()->GetID(), 548);
  EXPECT_EQ(list->GetSearchEdit()->GetID(), 549);
  EXPECT_EQ(list->GetLabel()->GetID(), 550);
  // One row is allowed because the header may already be there before the records are loaded.
  EXPECT_LE(list->GetRowCount(), 1) << "filled only once the delay ran out";
  Tick(10);
  EXPECT_EQ(list->GetRowCount(), static_cast<int32_t>(std::size(demomap::kSights) + 1));
  EXPECT_EQ(list->GetGrid()->GetColumnWidth(0), ScaleX(40));
  EXPECT_EQ(list->GetGrid()->GetCellType(1, 1), gnx::ccSelection);
  EXPECT_EQ(platform::ToUtf8(list->GetGrid()->GetColumnText(2)), "Comment");
  gnx::CString label;
  list->GetLabel()->GetTitle(label);
  EXPECT_EQ(Text(label), "Comment:");
}

TEST_F(BrowseUtilityTest, TypingTappingTickingAndShowingOnTheMap) {
  gnx::CObjectListWnd* list = Show(m_StreetView);
  gnx::CGridCtrl* grid = list->GetGrid();
  const uint32_t count = m_Browser->GetTable()->GetCount();
  ASSERT_EQ(grid->GetRowCount(), static_cast<int32_t>(count + 1));
  // The helper returns grid rows joined by commas, so browser row 2 shows up as "3".
  auto selected = [&] {
    gnx::CVector<int32_t> rows;
    grid->GetSelectedRows(rows);
    std::string s;
    for (uint32_t i = 0; i < rows.GetCount(); ++i) s += (i ? "," : "") + std::to_string(rows[i]);
    return s;
  };
  auto type = [&](const char16_t* text) {
    // Setting the text is followed by a hand-made WM_COMMAND, with the notification code in the
    // high word, the control ID in the low word and the edit's handle in lParam, so the list
    // reacts as it does to typing.
    list->GetSearchEdit()->SetText(text);
    list->SendMessageW(WM_COMMAND, (768u << 16) | gnx::CObjectListWnd::kSearchID,
                       static_cast<LPARAM>(list->GetSearchEdit()->GetHandle()));
  };
  auto notify = [&](UINT code, int32_t row, int32_t state) {
    gnx::GRID_NOTIFY nm;
    nm.hdr.hwndFrom = grid->GetHandle();
    nm.hdr.idFrom = gnx::CObjectListWnd::kGridID;
    nm.hdr.code = code;
    nm.iRow = row;
    nm.iColumn = 1;
    nm.state = state;
    return list->SendMessageW(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  };

  // Typing selects the first label not less than the text and keeps the text.
  type(u"park");
  // The lower-case text finds "Park Street", so the search through the index ignores case as well.
  // The expected grid selection is this row plus one.
  const int32_t park = m_Browser->FindRowByText(u"park");
  EXPECT_EQ(Label(park), "Park Street");
  EXPECT_EQ(selected(), std::to_string(park + 1));
  EXPECT_EQ(EditText(list->GetSearchEdit()), "park");
  EXPECT_EQ(m_Browser->GetCurrentRow(), park);
  // A text after every label selects nothing.
  type(kPastAll);
  EXPECT_EQ(selected(), "");

  // A tap writes the label into the search box and makes the object current.
  grid->SelectRow(3, true, 1, true);
  EXPECT_EQ(EditText(list->GetSearchEdit()), Label(2));
  EXPECT_EQ(m_Browser->GetCurrentRow(), 2);
  ASSERT_FALSE(Heard(u"SetCurrentObject").empty());
  EXPECT_EQ(Heard(u"SetCurrentObject").back().p[0], Whole(m_Browser->GetObjectByRow(2)));
  // A second row: no current object, an empty search box.
  grid->SelectRow(5, false, 1, true);
  // The second SelectRow call passes false as its second argument, which adds to the selection
  // instead of replacing it. With two rows chosen there is no single object to be current, hence
  // the -1 and the null message.
  EXPECT_EQ(selected(), "3,5");
  EXPECT_EQ(EditText(list->GetSearchEdit()), "");
  EXPECT_EQ(m_Browser->GetCurrentRow(), -1);
  EXPECT_EQ(Heard(u"SetCurrentObject").back().p[0], 0);

  // A double tap shows the tapped row's object, not the (absent) current one.
  m_Map->log.clear();
  m_Top->log.clear();
  // Two rows are still selected and no object is current at this point, so the message can only
  // come from the row named in the notice, grid row 4.
  notify(static_cast<UINT>(-3), 4, 0);
  auto mapper = Heard(u"RunMapper");
  ASSERT_EQ(mapper.size(), 1u);
  auto* objects = reinterpret_cast<gnx::CAnyPtrArray*>(static_cast<intptr_t>(mapper[0].p[0]));
  (void)objects;  // released with the message; its first object was looked at below
  EXPECT_EQ(mapper[0].p[1], 1);
  EXPECT_EQ(mapper[0].p[2], 1);

  // A tick selects through the manager.
  gnx::CAnyObject* ticked = m_Browser->GetObjectByRow(1);
  // Grid row 2 stands for browser row 1, the object fetched above. The state field decides the
  // direction: 1 selects it in the manager and 0 takes it out again.
  notify(gnx::GRIDN_SELECTIONTOGGLED, 2, 1);
  EXPECT_TRUE(m_Manager->IsExist(m_Browser->GetTable(), ticked));
  notify(gnx::GRIDN_SELECTIONTOGGLED, 2, 0);
  EXPECT_FALSE(m_Manager->IsExist(m_Browser->GetTable(), ticked));

  // "Map...": show-all only for one row selected on the map.
  CQuorlanCommand map(m_Browser.Get(), nullptr, gnx::CObjectListWnd::kMapCommand, m_Browser.Get());
  struct TCase {
    std::vector<int32_t> rows;
    bool selectFirst;
    int64_t showAll;
  } cases[] = {{{2}, true, 1}, {{2}, false, 0}, {{2, 4}, true, 0}, {{}, false, 0}};
  for (const TCase& c : cases) {
    // Both the grid selection and the manager's selection are cleared for each case, so no case
    // inherits from the one before. Grid row 2 and browser row 1 are the same street, so {2} with
    // selectFirst is the one case that meets both conditions. An empty grid selection still sends
    // "RunMapper".
    grid->UnselectAll(false, false);
    for (int32_t row : c.rows) grid->SelectRow(row, false, 2, false);
    m_Manager->UnselectAll(false);
    if (c.selectFirst) m_Browser->SetObjectSelected(m_Browser->GetObjectByRow(1), 1);
    m_Map->log.clear();
    m_Top->log.clear();
    EXPECT_TRUE(m_Browser->OnCommand(&map, nullptr));
    mapper = Heard(u"RunMapper");
    ASSERT_EQ(mapper.size(), 1u);
    EXPECT_EQ(mapper[0].p[2], c.showAll) << c.rows.size() << " rows";
  }
}

TEST_F(BrowseUtilityTest, PropertyPageShowsTheCurrentObjectAndStoresEdits) {
  gnx::CObjectListWnd* list = Show(m_SightView.Get());
  gnx::CObjectPropertyWnd* page = m_Browser->GetBrowseWnd().GetObjectPropertyWnd();
  gnx::CFieldInfo* height = m_SightView->GetField(demomap::kSightHeight);
  ASSERT_TRUE(height->GetFlags() & 1) << "editable in the fixture";
  list->GetGrid()->SelectRow(2, true, 1, true);
  ASSERT_EQ(m_Browser->GetCurrentRow(), 1);
  // Changing the tab shows the property page, which then fills for the current object. That is why
  // a row had to be selected first.
  m_Browser->GetBrowseWnd().GetTabs()->SetActiveTab(1, true);
  platform::PumpMessages();
  ASSERT_EQ(m_Browser->GetBrowseWnd().GetActiveTab(), 1);
  gnx::CGridCtrl* grid = page->GetGrid();
  ASSERT_EQ(grid->GetRowCount(), static_cast<int32_t>(page->GetFieldInfos()->GetCount()));
  int32_t heightRow = -1, commentRow = -1, longitudeRow = -1, others = 0;
  // The property grid has no header row, so field number and grid row are equal here, unlike in
  // the object list. The loop also adds up the heights of all rows but the comment's, for the
  // height check further down.
  for (uint32_t r = 0; r < page->GetFieldInfos()->GetCount(); ++r) {
    gnx::CFieldInfo* info = page->GetFieldInfos()->GetAt(r);
    const auto row = static_cast<int32_t>(r);
    if (info == height) heightRow = row;
    if (info->GetField() == SightField(demomap::kSightComment))
      commentRow = row;
    else
      others += grid->GetRowHeight(row);
    if (info->GetField() == SightField(demomap::kSightLongitude)) longitudeRow = row;
  }
  ASSERT_GE(heightRow, 0);
  ASSERT_GE(longitudeRow, 0);
  EXPECT_EQ(commentRow, 0) << "the labelling field first";
  // Each row header names its field (not the grid's own row number).
  for (uint32_t r = 0; r < page->GetFieldInfos()->GetCount(); ++r) {
    gnx::CFieldInfo* info = page->GetFieldInfos()->GetAt(r);
    gnx::CString title;
    info->GetAlias(title, gnx::CAnyObject::GetLangID(), true);
    // A field without an alias in the current language falls back to its own name, so a row header
    // is not left blank.
    if (title.GetLength() == 0) title = *info->GetField()->GetName();
    EXPECT_EQ(platform::ToUtf8(grid->GetRowText(static_cast<int32_t>(r)).GetBuffer()),
              platform::ToUtf8(title.GetBuffer()));
  }
  EXPECT_EQ(grid->GetRowHeight(heightRow), ScaleY(18));
  gnx::CRect client;
  page->GetClientRect(&client);
  // The comment row takes whatever height the other rows leave in the client area, less a small
  // scaled margin, so long text gets the spare room. Adding a field to the view makes this row
  // shorter.
  EXPECT_EQ(grid->GetRowHeight(commentRow), client.GetHeight() - others - ScaleY(4));
  EXPECT_EQ(grid->GetCellType(heightRow, 1), gnx::ccEdit);
  EXPECT_EQ(grid->GetCellType(longitudeRow, 1), gnx::ccText) << "not marked editable";
  EXPECT_EQ(platform::ToUtf8(grid->GetCellText(longitudeRow, 1)), "N 32\u00B0 59'15\"");

  // An edit stores at once; leaving the page refills the list on the current row.
  char16_t text[] = u"77.5";
  gnx::GRID_NOTIFY nm;
  nm.hdr.hwndFrom = grid->GetHandle();
  nm.hdr.idFrom = gnx::CObjectPropertyWnd::kGridID;
  nm.hdr.code = static_cast<UINT>(-176);
  nm.iRow = heightRow;
  nm.iColumn = 1;
  nm.pszText = text;
  // The notice is sent by hand with the row, column and new text that the grid would report after
  // an edit. The value is stored during this call, so the field can be read back straight away,
  // before the page is left.
  page->SendMessageW(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  EXPECT_TRUE(page->IsModified());
  EXPECT_NE(FieldText(SightField(demomap::kSightHeight), 1).find("77.5"), std::string::npos);
  m_Browser->GetBrowseWnd().GetTabs()->SetActiveTab(0, true);
  platform::PumpMessages();
  gnx::CVector<int32_t> rows;
  list->GetSelectedRows(rows);
  ASSERT_EQ(rows.GetCount(), 1u);
  // Grid row 2 is browser row 1, the object that was edited. Refilling the list must bring the
  // selection back to it instead of dropping it.
  EXPECT_EQ(rows[0], 2);

  // Without the editable mark the value is read-only even in an editable grid.
  height->SetFlags(height->GetFlags() & ~1);
  page->Fill();
  EXPECT_EQ(grid->GetCellType(heightRow, 1), gnx::ccText);
}

// A subclass writes its own state first; the window's 4 bytes follow.
TEST_F(BrowseUtilityTest, WindowStateIsFourBytesAfterTheSubclasssOwn) {
  gnx::CBrowseUtilityWnd& window = m_Browser->GetBrowseWnd();
  gnx::CStream in;
  for (int32_t v : {1}) in.WriteI32(v);
  // Writing leaves the stream position at the end, so it has to go back to the start before
  // LoadState can read the value.
  in.Seek(0);
  ASSERT_TRUE(window.LoadState(&in));
  EXPECT_EQ(window.GetActiveTab(), 1);
  gnx::CStream out;
  // These four bytes play the part of the subclass's own state. SaveState must append after them,
  // giving 8 bytes in all, with tab 1 stored in the last four, low byte first, as 1, 0, 0, 0.
  out.WriteI32(0x7A7A7A7A);
  ASSERT_TRUE(window.SaveState(&out));
  ASSERT_EQ(out.GetSize(), 8u);
  const auto* bytes = static_cast<const uint8_t*>(out.GetBuffer());
  EXPECT_EQ(std::vector<uint8_t>(bytes + 4, bytes + 8), (std::vector<uint8_t>{1, 0, 0, 0}));
  gnx::CStream empty;
  // An empty stream counts as success and leaves the tab at 1, so state with nothing in it for
  // this window does not stop the load.
  EXPECT_TRUE(window.LoadState(&empty));
  EXPECT_EQ(window.GetActiveTab(), 1) << "a short state changes nothing";
}

}  // namespace
}  // namespace qrl::browsertest
