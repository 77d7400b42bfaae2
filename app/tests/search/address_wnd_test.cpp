// The address search window headless on the demo town: the object search shown in the
// work area through the windows manager, the address tab active, on the driven clock,
// with the real selected-objects manager and the owner chain recorded on top.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnx/message.h"
#include "gnx/ptr_array.h"
#include "gnxforms/grid_notify.h"
#include "gnxgeo/address.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/settlement.h"
#include "gnxgeo/street.h"
#include "gnxgraphics/rect.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/utf16.h"
#include "search_fixture.h"
#include "shell/container_app.h"
#include "shell/windows_manager.h"

namespace qrl::searchtest {
namespace {

// Drives the address search window with typed text, row selection and grid notices, then checks
// the two lists, the two edits, the manager and the messages sent up the owner chain. Show writes
// a saved state, runs the object search with it and moves the driven clock on so that the lists
// fill; the tests act on the window it returns. The log of m_Top builds up during a test and
// CurrentObjects reads it whole, so a test that looks at one step clears the log first. TearDown
// closes the search while its owners still exist.
class AddressWndTest : public SearchTest {
 protected:
  // The object search run through the windows manager with the saved state (the
  // address tab, then its rows); the lists fill once the clock passes the delay.
  gnx::CAddressWnd* Show(int32_t streetRow = -1, int32_t houseRow = -1, bool fill = true) {
    // The values go in the order the state is read: active tab 1, the settlement tab's kind 0 and
    // row 0, then the street and house rows. Show(7, 1) thus writes 1, 0, 0, 7, 1, and -1 stands
    // for no saved row.
    gnx::CStream state;
    for (int32_t v : {1, 0, 0, streetRow, houseRow}) state.WriteI32(v);
    // The writes leave the stream position behind the last value, so it has to go back to the
    // start before the state is read.
    state.Seek(0);
    FindTool()->LoadState(&state);
    int64_t result = 0;
    // This is EXPECT and not ASSERT because a fatal GoogleTest assertion needs a function
    // returning void, and Show returns the window.
    EXPECT_TRUE(m_App->GetWindowsManager()->RunMessage(u"RunUtility", m_Top.Get(), &result, Whole(FindTool())));
    platform::PumpMessages();
    if (fill) Tick(10);  // the platform's shortest timer period
    // Drops what opening the window sent. With fill false the clock has not moved yet, so messages
    // from the later fill stay in the log for the test to read.
    m_Top->log.clear();
    return AddressTool()->GetAddressWnd();
  }
  // Both steps are needed: moving the clock makes a timer due, and pumping the messages lets its
  // handler run.
  static void Tick(DWORD ms) {
    platform::AdvanceClock(ms);
    platform::PumpMessages();
  }
  void TearDown() override {
    // m_Client is tested first because FindTool() goes through m_Start, which SetUp leaves empty
    // when the base set-up fails. The window test skips tests that did not open the search or
    // closed it themselves.
    if (m_Client && FindTool()->GetFindWnd()->IsValidWindow()) {
      int64_t result = 0;
      m_App->GetWindowsManager()->RunMessage(u"StopUtility", m_Top.Get(), &result, Whole(FindTool()), 0, 1);
    }
    SearchTest::TearDown();
  }
  // A title without a buffer reads as an empty string, so ToUtf8 is not handed a null pointer.
  static std::string Text(gnx::CWindow* window) {
    gnx::CString text;
    window->GetTitle(text);
    return text.GetBuffer() ? platform::ToUtf8(text.GetBuffer()) : "";
  }
  // Compares the stored name without its zone, so "Park Street" is found though the window shows
  // "Park Street (Old Town)". It asks the tool and not the window, which lets a test look up a row
  // before calling Show.
  int32_t RowOf(const std::string& name) {
    CAddressUtility* tool = AddressTool();
    for (int32_t row = 0; row < tool->GetStreetCount(); ++row)
      if (NameOf(tool->GetStreet(row)) == name) return row;
    return -1;
  }
  // A grid notice from a list to the window, as the grid sends it.
  LRESULT Notify(gnx::CGridCtrl* list, UINT code, int32_t row) {
    gnx::GRID_NOTIFY nm;
    nm.hdr.hwndFrom = list->GetHandle();
    nm.hdr.idFrom = static_cast<UINT_PTR>(list->GetID());
    nm.hdr.code = code;
    nm.iRow = row;
    nm.iColumn = 0;
    // SendMessageW returns after the window has handled the notice, so the structure can live on
    // the stack.
    return AddressTool()->GetAddressWnd()->SendMessageW(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  }
  // The current objects the owner chain was told of, as "street:Name" or "house:N".
  std::string CurrentObjects() {
    // Joins the objects in the order they were sent, for example "street:Parkway house:4". A
    // message that carries a null object adds "none", since the casts of a null pointer give null.
    std::string s;
    for (const auto& m : m_Top->log) {
      if (m.name != u"SetCurrentObject") continue;
      // The message carries the object's address as an integer, so the object must still be alive
      // when the log is read.
      auto* object = reinterpret_cast<gnx::CAnyObject*>(static_cast<intptr_t>(m.p[0]));
      // The settlement tab restores its own row as well.
      if (dynamic_cast<gnx::CSettlement*>(object)) continue;
      std::string what = "none";
      if (auto* street = dynamic_cast<gnx::CStreet*>(object)) {
        what = "street:" + NameOf(street);
      } else if (auto* house = dynamic_cast<gnx::CAddress*>(object)) {
        gnx::CString number;
        house->GetNumber(number);
        what = "house:" + platform::ToUtf8(number.GetBuffer());
      }
      s += (s.empty() ? "" : " ") + what;
    }
    return s;
  }
  // Gives the row when exactly one is selected, -1 for none and -2 for several, so a second
  // selected row fails a comparison with the expected one.
  static int32_t SelectedRow(gnx::CGridCtrl* list) {
    std::vector<int32_t> rows;
    for (int32_t r = 0; r < list->GetRowCount(); ++r)
      if (list->IsRowSelected(r)) rows.push_back(r);
    return rows.size() == 1 ? rows[0] : rows.empty() ? -1 : -2;
  }
};

// Stops the clock one millisecond short of the delay, at 9, and then completes the 10, which pins
// down that the fill happens once and not early.
TEST_F(AddressWndTest, TheSavedRowsAreSelectedAgainOnceTheClockPassesTheDelay) {
  const int32_t park = RowOf("Park Street");
  // With fill false the log is cleared before the lists fill, so the messages of the restored rows
  // can be checked below.
  gnx::CAddressWnd* wnd = Show(park, 1, false);
  Tick(9);
  EXPECT_EQ(wnd->GetFillCount(), 0) << "nothing before the delay";
  Tick(1);
  EXPECT_EQ(wnd->GetFillCount(), 1);
  EXPECT_EQ(wnd->GetStreetList()->GetRowCount(), AddressTool()->GetStreetCount());
  EXPECT_EQ(SelectedRow(wnd->GetStreetList()), park);
  EXPECT_EQ(SelectedRow(wnd->GetHouseList()), 1);
  EXPECT_EQ(Text(wnd->GetStreetEdit()), "Park Street (Old Town)");
  gnx::CString number;
  // The number is read from the town's data, so the test depends on the row and not on a
  // particular house number.
  AddressTool()->GetAddress(park, 1)->GetNumber(number);
  EXPECT_EQ(Text(wnd->GetHouseEdit()), platform::ToUtf8(number.GetBuffer()));
  EXPECT_EQ(CurrentObjects(), "street:Park Street house:" + platform::ToUtf8(number.GetBuffer()));
  EXPECT_EQ(Text(wnd->GetTitleLabel()), "Yasnohirsk");
  EXPECT_EQ(wnd->GetStreetRow(), park);
  EXPECT_EQ(wnd->GetHouseRow(), 1);
}

// Rows 0 to 2 exist, so 3 is the first one out of range. The saved street is still restored; the
// house row falls back to -1 and the house edit stays empty.
TEST_F(AddressWndTest, AHouseRowBeyondTheRestoredStreetsHousesIsNotSelected) {
  const int32_t parkway = RowOf("Parkway");
  gnx::CAddressWnd* wnd = Show(parkway, 3);  // Parkway has three houses
  EXPECT_EQ(SelectedRow(wnd->GetStreetList()), parkway);
  EXPECT_EQ(SelectedRow(wnd->GetHouseList()), -1);
  EXPECT_EQ(wnd->GetHouseRow(), -1);
  EXPECT_EQ(Text(wnd->GetStreetEdit()), "Parkway");
  EXPECT_EQ(Text(wnd->GetHouseEdit()), "");
}

TEST_F(AddressWndTest, TypingFollowsWithoutRewritingTappingRewrites) {
  gnx::CAddressWnd* wnd = Show();
  // The match ignores case, and "parkw" is long enough to pass over "Park Street", which shares
  // its first four letters.
  wnd->GetStreetEdit()->SetText(u"parkw");
  const int32_t parkway = RowOf("Parkway");
  EXPECT_EQ(SelectedRow(wnd->GetStreetList()), parkway);
  EXPECT_EQ(Text(wnd->GetStreetEdit()), "parkw") << "the typed text stays";
  EXPECT_EQ(CurrentObjects(), "street:Parkway");
  EXPECT_EQ(wnd->GetHouseList()->GetRowCount(), 3);

  // A house number typed: selected, but the current object stays the street.
  m_Top->log.clear();
  wnd->GetHouseEdit()->SetText(u"5");
  const int32_t five = AddressTool()->FindHouse(parkway, gnx::CString(u"5"));
  // Stops here on a negative row, because -1 would also equal what SelectedRow gives for no
  // selection and the next check would prove nothing.
  ASSERT_GE(five, 0);
  EXPECT_EQ(SelectedRow(wnd->GetHouseList()), five);
  EXPECT_EQ(wnd->GetHouseRow(), five);
  EXPECT_EQ(CurrentObjects(), "");
  wnd->GetHouseEdit()->SetText(u"55");
  EXPECT_EQ(SelectedRow(wnd->GetHouseList()), five) << "no house of that number: the selection stays";

  // A tap on a house makes it current; a tap on a street rewrites the street edit and
  // empties the house edit.
  wnd->GetHouseList()->SelectRow(0, true, 1, true);
  // The log was last cleared before "5" was typed, so this also shows that typing "55" sent no
  // current object.
  EXPECT_EQ(CurrentObjects(), "house:4");
  EXPECT_EQ(Text(wnd->GetHouseEdit()), "4");
  m_Top->log.clear();
  const int32_t park = RowOf("Park Street");
  wnd->GetStreetList()->SelectRow(park, true, 1, true);
  EXPECT_EQ(Text(wnd->GetStreetEdit()), "Park Street (Old Town)");
  EXPECT_EQ(Text(wnd->GetHouseEdit()), "");
  EXPECT_EQ(CurrentObjects(), "street:Park Street");
  EXPECT_EQ(wnd->GetStreetRow(), park);

  // A text after every name selects the last row.
  wnd->GetStreetEdit()->SetText(u"яя");
  // Unlike the house edit, which keeps its selection when nothing matches, the street edit moves
  // to the last row.
  EXPECT_EQ(SelectedRow(wnd->GetStreetList()), AddressTool()->GetStreetCount() - 1);
}

TEST_F(AddressWndTest, TypingInTheMiddleOfANameKeepsTheCaretThroughTheLanguageStep) {
  // The map is English and the input language reads 0: every change goes through the
  // translation and is put back into the edit.
  gnx::CAddressWnd* wnd = Show();
  wnd->GetStreetEdit()->SetText(u"Mil Street");
  // An empty selection at 3 puts the caret behind "Mil", so the replacement below inserts one
  // letter there and the caret should end at 4. Had putting the text back reset it, the caret
  // would not be there.
  wnd->GetStreetEdit()->SetSelection(3, 3);
  wnd->GetStreetEdit()->ReplaceSel(u"l", false);
  int32_t start = -1, end = -1;
  wnd->GetStreetEdit()->GetSelection(&start, &end);
  EXPECT_EQ(Text(wnd->GetStreetEdit()), "Mill Street");
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 4);
  EXPECT_EQ(SelectedRow(wnd->GetStreetList()), RowOf("Mill Street"));
}

TEST_F(AddressWndTest, TicksAddAndRemoveStreetsAndHousesInTheManager) {
  gnx::CAddressWnd* wnd = Show();
  const int32_t mill = RowOf("Mill Street");
  gnx::CLayer* streets = AddressTool()->GetBaseStreetsView()->GetLayer();
  gnx::CLayer* houses = AddressTool()->GetAddressesView()->GetLayer();
  gnx::CStreet* street = AddressTool()->GetStreet(mill);
  // The same notice is sent twice: the first adds the street to the manager, the second takes it
  // out again.
  Notify(wnd->GetStreetList(), gnx::GRIDN_SELECTIONTOGGLED, mill);
  EXPECT_TRUE(m_Manager->IsExist(streets, street));
  EXPECT_EQ(m_Manager->GetCount(streets), 1u);
  EXPECT_EQ(wnd->GetStreetList()->GetCheck(mill, 0), 1) << "the tick state comes from the manager";
  Notify(wnd->GetStreetList(), gnx::GRIDN_SELECTIONTOGGLED, mill);
  EXPECT_FALSE(m_Manager->IsExist(streets, street));
  EXPECT_EQ(m_Manager->GetCount(streets), 0u);

  // The house list shows the houses of the selected street, so Mill Street is selected before row
  // 0 of that list can mean its first house.
  wnd->GetStreetList()->SelectRow(mill, true, 1, true);
  gnx::CAddress* house = AddressTool()->GetAddress(mill, 0);
  Notify(wnd->GetHouseList(), gnx::GRIDN_SELECTIONTOGGLED, 0);
  EXPECT_TRUE(m_Manager->IsExist(houses, house));
  Notify(wnd->GetHouseList(), gnx::GRIDN_SELECTIONTOGGLED, 0);
  EXPECT_FALSE(m_Manager->IsExist(houses, house));
}

// Looks into the array of "RunMapper" while the message runs (it goes afterwards).
class CMapperProbe : public qrl::testing::CRecordingOwner {
 public:
  std::vector<gnx::CAnyObject*> objects;

 protected:
  // Copies the pointers before passing the message on, so the base class still records it in the
  // log and the test can look at both afterwards.
  bool DoMessage(gnx::CMessage* message) override {
    if (message->IsName(u"RunMapper")) {
      objects.clear();
      auto* array = reinterpret_cast<gnx::CAnyPtrArray*>(static_cast<intptr_t>(message->GetParam1()));
      for (uint32_t i = 0; array && i < array->GetCount(); ++i) objects.push_back(array->DoGetInstance(i));
    }
    return CRecordingOwner::DoMessage(message);
  }
};

TEST_F(AddressWndTest, ADoubleTapOrEnterShowsExactlyTheObjectOnTheMap) {
  const int32_t park = RowOf("Park Street"), zelena = RowOf("Zelena");
  gnx::CAddressWnd* wnd = Show(park, 0);
  gnx::CPtr<CMapperProbe> probe(new CMapperProbe);
  probe->SetOwner(m_Top.Get());
  // Puts the probe between the map tool and m_Top. This comes after Show, so the messages of
  // opening the window do not pass through it.
  m_Map->SetOwner(probe.Get());
  // Covers a double tap on a house, Enter on a street, and a row beyond the list, which has to
  // send nothing. On Windows -3 and -4 are NM_DBLCLK and NM_RETURN; the casts are there because
  // the code field is unsigned.
  struct TCase {
    gnx::CGridCtrl* list;
    UINT code;
    int32_t row;
    gnx::CAnyObject* object;
  } const cases[] = {
      {wnd->GetHouseList(), static_cast<UINT>(-3), 2, AddressTool()->GetAddress(park, 2)},
      {wnd->GetStreetList(), static_cast<UINT>(-4), zelena, AddressTool()->GetStreet(zelena)},
      {wnd->GetHouseList(), static_cast<UINT>(-3), 99, nullptr},
  };
  for (const TCase& c : cases) {
    probe->log.clear();
    probe->objects.clear();
    Notify(c.list, c.code, c.row);
    ASSERT_EQ(probe->Count(u"RunMapper"), c.object ? 1 : 0);
    if (!c.object) continue;
    EXPECT_EQ(probe->objects, std::vector<gnx::CAnyObject*>{c.object});
    // Both flags are set although nothing has been ticked in the manager.
    EXPECT_EQ(probe->log.back().p[1], 1);
    EXPECT_EQ(probe->log.back().p[2], 1);
  }
  // The old owner is put back before the probe is removed, so m_Map does not point to a removed
  // object when TearDown closes the search.
  m_Map->SetOwner(m_Top.Get());
  probe.Remove();
}

TEST_F(AddressWndTest, StreetNamesShowTheirZoneOnlyWithText) {
  // One street with a zone shown in brackets and two that must come out as the bare name, without
  // empty brackets. The formatting is static, so no window is opened.
  const struct {
    const char* street;
    const char* shown;
  } cases[] = {{"Park Street", "Park Street (Old Town)"}, {"Parkway", "Parkway"}, {"Mill Street", "Mill Street"}};
  for (const auto& c : cases) {
    gnx::CString text;
    gnx::CAddressWnd::FormatStreetName(AddressTool()->GetStreet(RowOf(c.street)), text);
    EXPECT_EQ(platform::ToUtf8(text.GetBuffer()), c.shown);
  }
}

TEST_F(AddressWndTest, TheHouseColumnIsAsWideAsItsLabelTheStreetColumnTakesTheRest) {
  gnx::CAddressWnd* wnd = Show();
  gnx::CRect client, streets, houses;
  wnd->GetClientRect(&client);
  wnd->GetStreetList()->GetWindowRect(&streets);
  wnd->GetHouseList()->GetWindowRect(&houses);
  int width = 0, height = 0, descent = 0, leading = 0;
  wnd->GetHouseLabel()->GetTextExtent(u"Number:", &width, &height, &descent, &leading, wnd->GetHouseLabel()->GetFont());
  // Adding 48, half of the divisor, rounds the scaled width to the nearest whole number: a label
  // 41 wide gives 7920 / 96, which is 82, twice the label's width.
  EXPECT_EQ(houses.GetMaxX() - houses.GetMinX(), (width * 192 + 48) / 96);
  EXPECT_GT(streets.GetMaxX() - streets.GetMinX(), houses.GetMaxX() - houses.GetMinX());
  EXPECT_EQ(houses.GetMinY(), streets.GetMinY());
  EXPECT_LT(streets.GetMaxX(), houses.GetMinX());

  // Closing the window detaches the object search from the manager's notices.
  int64_t attached = 0;
  // The count is taken before and after closing, so the 0 at the end is known to come from the
  // closing.
  m_Manager->RunMessage(u"AttachedCount", nullptr, &attached);
  EXPECT_EQ(attached, 1);
  int64_t result = 0;
  m_App->GetWindowsManager()->RunMessage(u"StopUtility", m_Top.Get(), &result, Whole(FindTool()), 0, 1);
  m_Manager->RunMessage(u"AttachedCount", nullptr, &attached);
  EXPECT_EQ(attached, 0);
}

}  // namespace
}  // namespace qrl::searchtest
