// The selected-objects manager by message, its commands and its map actions, on the
// demo town under the fake map window tool.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/message.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/bitmap.h"
#include "platform/focus.h"
#include "platform/utf16.h"
#include "selection_fixture.h"
#include "shell/quorlan_command.h"

namespace qrl::selectiontest {
namespace {

using qrl::testing::CRecordingReceiver;
using qrl::testing::TRecordedMessage;
using qrl::testing::TSelectionNotice;

// Drives the manager by messages, commands and map actions, then checks the answer, the sets it
// holds, the messages that reached its owners and the notices that reached an attached receiver.
// Fresh starts a case or a table row with a new, activated manager and empty logs, and Select
// fills it. Sent, Notices, DescribeSets and ListCalls turn the traces into strings for comparison.
// The logs keep growing until they are cleared, so a test empties them before the step it wants to
// look at.
class SelectionProtocolTest : public SelectionTest {
 public:
  void SetUp() override {
    SelectionTest::SetUp();
    if (HasFatalFailure()) return;
    m_Streets = Layer(demomap::kStreetLayer);
    m_Sights = Table(demomap::kSightTable);
    // A failure here leaves SetUp before the receiver is made, which is why ReleaseObjects asks
    // whether there is one.
    ASSERT_TRUE(m_Streets && m_Sights);
    m_Receiver = new CRecordingReceiver;
    Fresh();
  }
  // Runs from TearDown, or earlier from ExpectInFreshProcess, in both cases while the kernel is
  // still there.
  void ReleaseObjects() override {
    for (gnx::CPtr<gnx::CSubtable>& items : m_Items) items.Remove();
    m_Items.clear();
    // The notices hold tables: they go while the kernel is there.
    if (m_Receiver) std::vector<qrl::testing::TSelectionNotice>().swap(m_Receiver->notices);
    // The manager goes before the receiver attached to it. The base class removes the manager
    // again and finds the pointer already empty.
    m_Manager.Remove();
    m_Receiver.Remove();
    SelectionTest::ReleaseObjects();
  }

  // A new activated manager on an empty store, the receiver attached, the logs empty.
  void Fresh() {
    // The previous manager is let go before the store is emptied, so the new one activates without
    // sets from an earlier row.
    m_Manager.Remove();
    m_Manager = new CMarkRecordingManager;
    m_Manager->SetOwner(m_Map.Get());
    // Sets outlive a manager in slot 0 of the store package. Without the package there is nothing
    // to empty.
    if (gnx::CPackage* store = Package(CQueryUtility::kStorePackage))
      store->GetObjects()->SetAt(0, new gnx::CAnyArray);
    ASSERT_TRUE(m_Manager->Activate());
    m_Manager->GetSelNotify()->Append(m_Receiver.Get());
    m_Receiver->notices.clear();
    m_Map->log.clear();
    m_Top->log.clear();
    // The new manager's list tool isn't traced yet: this first look switches tracing on, and the
    // calls made during activation stay out of later looks.
    ListCalls();
  }
  // Holds a reference until ReleaseObjects, so a subtable passed on as a bare pointer or a number
  // stays alive through the test.
  gnx::CSubtable* Keep(gnx::CSubtable* items) {
    m_Items.emplace_back(items);
    return items;
  }
  // An empty position list is allowed and gives a set without records, which the tests use to show
  // that such a set causes no notice. Tables without a layer in the view pass kTableSet.
  void Select(gnx::CTable* table, std::initializer_list<uint32_t> positions, bool kind = CQueryUtility::kLayerSet) {
    ASSERT_TRUE(m_Manager->AppendSelItems(table, Keep(Items(table, positions)), false, true, 0, kind));
  }
  // The record in the whole-number form that message parameters take.
  int64_t Street(uint32_t position) { return Whole(m_Streets->GetRecord(position)); }
  // The messages that left the manager for its owners, by name: those the map window
  // tool keeps in their order, then those that climbed to the utility manager in theirs
  // ("GetMapView" and "GetActiveUtility", asked on the way, left out).
  std::string Sent() {
    std::vector<const TRecordedMessage*> all;
    std::string s;
    auto add = [&](const std::vector<TRecordedMessage>& log) {
      for (const TRecordedMessage& m : log) {
        if (m.name == u"GetMapView" || m.name == u"GetActiveUtility") continue;
        // A message without a name is shown by its numeric code.
        s += (s.empty() ? "" : " ") + (m.name.empty() ? std::to_string(m.code) : platform::ToUtf8(m.name.c_str()));
      }
    };
    // The two logs are joined one after the other, not merged by time. "Blink FindMapperUtility
    // RunMapper" therefore doesn't mean that the blink was sent first.
    add(m_Map->log);
    add(m_Top->log);
    return s;
  }
  std::string Notices() {
    std::string s;
    for (const TSelectionNotice& n : m_Receiver->notices) s += (s.empty() ? "" : " ") + platform::ToUtf8(n.name.c_str());
    return s;
  }

  // Both pointers are borrowed from the town and are not to be used once the program folder has
  // been closed.
  gnx::CLayer* m_Streets = nullptr;
  gnx::CTable* m_Sights = nullptr;
  // One receiver serves every manager that Fresh makes, so its notices have to be cleared along
  // with the logs.
  gnx::CPtr<CRecordingReceiver> m_Receiver;
  std::vector<gnx::CPtr<gnx::CSubtable>> m_Items;
};

using TParams = std::array<int64_t, 3>;

// Each row runs one message on a fresh manager and checks all its effects together, so a message
// that should only answer is also shown to change, send and report nothing. Names are matched by
// case: "getCount" is not answered and climbs to the owners, where Sent finds it.
TEST_F(SelectionProtocolTest, TheMessagesAnswerChangeAndSendAsTheProtocolSays) {
  using T = SelectionProtocolTest;
  const auto none = [](T&) {};
  const auto oneThree = [](T& t) { t.Select(t.m_Streets, {1, 3}); };
  struct TCase {
    const char16_t* name;
    // A function rather than a value, because records and subtables have to be fetched from the
    // fixture when the row runs, after prior has made its selection.
    std::function<TParams(T&)> params;
    std::function<void(T&)> prior;
    // What RunMessage itself returns: whether the message was answered, not whether it changed
    // anything. Appending a settlement to the streets is answered, with result 0.
    bool answer;
    int64_t result;  // -1: not looked at
    const char* sets;
    const char* sent;
    const char* notices;
  };
  // Sets keep the order of appending: street 2 added to [1,3] gives [1,3,2]. With 1 << 40 as the
  // third parameter the old selection is replaced, giving [2] and a remove notice before the
  // append notice. The low 32 bits of that number are zero, so a parameter cut to 32 bits would
  // wrongly give [1,3,2].
  const TCase cases[] = {
      {u"GetCount", [](T& t) { return TParams{Whole(t.m_Streets), 0, 0}; }, none, true, 0, "", "", ""},
      {u"GetCount", [](T& t) { return TParams{Whole(t.m_Streets), 0, 0}; }, oneThree, true, 2, "STREETS:[1,3]", "", ""},
      {u"getCount", [](T& t) { return TParams{Whole(t.m_Streets), 0, 0}; }, oneThree, false, -1, "STREETS:[1,3]",
       "getCount", ""},
      {u"IsExist", [](T& t) { return TParams{Whole(t.m_Streets), t.Street(3), 0}; }, oneThree, true, 1,
       "STREETS:[1,3]", "", ""},
      {u"IsExist", [](T& t) { return TParams{Whole(t.m_Streets), t.Street(2), 0}; }, oneThree, true, 0,
       "STREETS:[1,3]", "", ""},
      {u"IsExistByPos", [](T& t) { return TParams{Whole(t.m_Streets), 1, 0}; }, oneThree, true, 1, "STREETS:[1,3]",
       "", ""},
      {u"IsExistByPos", [](T& t) { return TParams{Whole(t.m_Streets), 2, 0}; }, oneThree, true, 0, "STREETS:[1,3]",
       "", ""},
      {u"AppendItem", [](T& t) { return TParams{Whole(t.m_Streets), t.Street(2), 0}; }, oneThree, true, 1,
       "STREETS:[1,3,2]", "", "AppendSelItems"},
      {u"AppendItem", [](T& t) { return TParams{Whole(t.m_Streets), t.Street(2), int64_t{1} << 40}; }, oneThree,
       true, 1, "STREETS:[2]", "", "RemoveSelItems AppendSelItems"},
      {u"AppendItem",
       [](T& t) { return TParams{Whole(t.m_Streets), Whole(t.Layer(demomap::kSettlementLayer)->GetRecord(0)), 0}; },
       oneThree, true, 0, "STREETS:[1,3]", "", ""},
      {u"AppendItem", [](T& t) { return TParams{Whole(t.m_Sights), Whole(t.m_Sights->GetRecord(1)), 0}; }, oneThree,
       true, 1, "STREETS:[1,3] SIGHTS:[1]", "", "OnAppendTable AppendSelItems"},
      {u"OnDblClick", [](T&) { return TParams{0, 0, 0}; }, none, true, -1, "", "", ""},
      {u"OnDblClick", [](T& t) { return TParams{t.Street(1), 0, 0}; }, none, true, -1, "", "Scale Blink", ""},
      {u"OnSelChanged", [](T& t) { return TParams{t.Street(1), 0, 0}; }, none, true, -1, "", "Blink MakeVisible", ""},
      {u"AppendItems", [](T& t) { return TParams{Whole(t.m_Streets), Whole(t.Keep(t.Items(t.m_Streets, {0, 4}))), 0}; },
       oneThree, true, 1, "STREETS:[1,3,0,4]", "", "AppendSelItems"},
      {u"RemoveItems", [](T& t) { return TParams{Whole(t.m_Streets), Whole(t.Keep(t.Items(t.m_Streets, {1}))), 0}; },
       oneThree, true, 1, "STREETS:[3]", "", "RemoveSelItems"},
      {u"RemoveItem", [](T& t) { return TParams{Whole(t.m_Streets), t.Street(3), 0}; }, oneThree, true, 1,
       "STREETS:[1]", "", "RemoveSelItems"},
      {u"RemoveItem", [](T& t) { return TParams{Whole(t.m_Streets), t.Street(3), 0}; }, none, true, 0, "", "", ""},
      {u"Clear", [](T& t) { return TParams{Whole(t.m_Streets), 0, 0}; }, oneThree, true, -1, "STREETS:[]", "",
       "RemoveSelItems"},
      {u"Clear", [](T& t) { return TParams{Whole(t.m_Streets), 0, 0}; }, [](T& t) { t.Select(t.m_Streets, {}); }, true,
       -1, "STREETS:[]", "", ""},
      {u"DetachSelNotify", [](T& t) { return TParams{Whole(t.m_Streets), 0, 0}; }, none, true, -1, "", "", ""},
      {u"AttachedCount", [](T&) { return TParams{0, 0, 0}; }, none, true, 1, "", "", ""},
  };
  for (const TCase& c : cases) {
    const std::string name = platform::ToUtf8(c.name);
    SCOPED_TRACE(name + (c.result >= 0 ? " -> " + std::to_string(c.result) : ""));
    Fresh();
    c.prior(*this);
    // The selection made by prior raises notices of its own, which must not count for the message
    // under test.
    m_Receiver->notices.clear();
    m_Map->log.clear();
    m_Top->log.clear();
    const TParams p = c.params(*this);
    int64_t result = -1;
    EXPECT_EQ(m_Manager->RunMessage(c.name, m_Top.Get(), &result, p[0], p[1], p[2]), c.answer);
    // The result is compared only in rows that expect an answer and name a value; -1 marks the
    // others.
    if (c.answer && c.result >= 0) {
      EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(DescribeSets(m_Manager.Get()), c.sets);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(Notices(), c.notices);
  }
}

// The same message is sent for a layer of the current view and for a table outside it, and the
// manager itself picks where each set is kept.
TEST_F(SelectionProtocolTest, TheSetKindFollowsTheCurrentViewsLayersAndTheMapMessagesCarryOneObject) {
  int64_t result = 0;
  ASSERT_TRUE(m_Manager->RunMessage(u"AppendItem", nullptr, &result, Whole(m_Streets), Street(1)));
  ASSERT_TRUE(m_Manager->RunMessage(u"AppendItem", nullptr, &result, Whole(m_Sights), Whole(m_Sights->GetRecord(0))));
  // Counted in entries, not sets: a key and its set take two, so 2 means one layer.
  EXPECT_EQ(m_Manager->GetLayerSets()->GetCount(), 2u) << "a layer of the map view: a layer set";
  EXPECT_EQ(m_Manager->GetStore()->GetCount(), 4u) << "any other table: a table pair";

  // "Scale" and "Blink" carry the same one-object array; "Blink" comes from the owner.
  m_Map->log.clear();
  ASSERT_TRUE(m_Manager->RunMessage(u"OnDblClick", nullptr, &result, Street(2)));
  // Stops the test here if a message is missing, as the lines below index the log.
  ASSERT_EQ(m_Map->log.size(), 2u);
  EXPECT_EQ(m_Map->log[0].name, u"Scale");
  EXPECT_EQ(m_Map->log[0].sender, m_Manager.Get());
  EXPECT_EQ(m_Map->log[1].name, u"Blink");
  EXPECT_EQ(m_Map->log[1].sender, m_Map.Get());
  EXPECT_NE(m_Map->log[0].p[0], 0);
  // The recorded pointers are compared as numbers; the array is not read once the messages are
  // over.
  EXPECT_EQ(m_Map->log[0].p[0], m_Map->log[1].p[0]);
}

TEST_F(SelectionProtocolTest, ReceiversAttachOnceAndTheDrawingNoticeDrawsTheSets) {
  int64_t result = 0;
  // Attached twice on purpose: a second entry for the same receiver would make the count below 3.
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(m_Manager->RunMessage(u"AttachSelNotify", nullptr, &result, Whole(m_Top.Get())));
  ASSERT_TRUE(m_Manager->RunMessage(u"AttachedCount", nullptr, &result));
  EXPECT_EQ(result, 2) << "the fixture's receiver and the new one";
  ASSERT_TRUE(m_Manager->RunMessage(u"DetachSelNotify", nullptr, &result, Whole(m_Top.Get())));
  ASSERT_TRUE(m_Manager->RunMessage(u"AttachedCount", nullptr, &result));
  EXPECT_EQ(result, 1);

  Select(m_Streets, {1, 3});
  gnx::CAnyArray layers;
  // Something is put in the array beforehand, so a manager that merely appended would leave the
  // sights table in place 0 and a count above 2.
  layers.DoAppend(m_Sights);
  ASSERT_TRUE(m_Manager->RunMessage(u"GetLayers", nullptr, &result, Whole(&layers)));
  ASSERT_EQ(layers.GetCount(), 2u) << "emptied first";
  EXPECT_EQ(layers.DoGetInstance(0), m_Streets);

  gnx::CCanvas* canvas = m_Map->FitCanvas(MapView0());
  // Gives the canvas an icon first, so that finding none afterwards proves the drawing notice took
  // it away.
  canvas->SetIcon(new gnx::CBitmap);
  ASSERT_TRUE(m_Manager->RunMessage(gnx::CMapper::kMsgDrawData, nullptr, &result, Whole(canvas)));
  EXPECT_EQ(canvas->GetIcon(), nullptr) << "the point icon is cleared";
  // One mark for each of the streets 1 and 3. The recording manager only notes them, since its
  // draw flag is off.
  EXPECT_EQ(m_Manager->marks.size(), 2u);
}

// Asks from both ends. If the manager passed the question down while the list tool passed it up,
// it would go round without end.
TEST_F(SelectionProtocolTest, GetWindowIsAnsweredWithoutGoingDownToTheListTool) {
  int64_t result = 0;
  ASSERT_TRUE(m_Manager->RunMessage(u"GetWindow", nullptr, &result));
  EXPECT_EQ(result, Whole(m_Manager->GetSelectList()->GetListWnd()));
  // Asked of the list tool, the question climbs to the manager and ends there.
  result = 0;
  ASSERT_TRUE(m_Manager->GetSelectList()->RunMessage(u"GetWindow", nullptr, &result));
  EXPECT_EQ(result, Whole(m_Manager->GetSelectList()->GetListWnd()));
}

TEST_F(SelectionProtocolTest, AMapViewChangeSavesTheOldViewsSetsAndLoadsTheNewViews) {
  Select(m_Streets, {1, 3});
  // Throws away the calls caused by the selection, leaving the later look with those of the view
  // change alone.
  ListCalls();
  const HCURSOR cursor = ::GetCursor();
  // The manager asks its owner for the map view, so the new answer has to be in place before
  // UpdateMapView is sent.
  m_Map->script.Answer(u"GetMapView", Whole(MapView1()));
  int64_t result = 0;
  ASSERT_TRUE(m_Manager->RunMessage(u"UpdateMapView", m_Map.Get(), &result));
  EXPECT_EQ(::GetCursor(), cursor);
  EXPECT_EQ(m_Manager->GetMapView(), MapView1());
  EXPECT_EQ(DescribeSets(m_Manager.Get()), "") << "the region starts with its own list";
  EXPECT_EQ(ListCalls(), "Refresh(1)");
  // Made while the region is the current view, so this set belongs to it and not to the town,
  // where streets 1 and 3 were selected.
  Select(Layer(demomap::kSettlementLayer), {2});

  // Without a map view it answers false, the cursor back all the same.
  m_Map->script.Answer(u"GetMapView", 0);
  EXPECT_FALSE(m_Manager->RunMessage(u"UpdateMapView", m_Map.Get(), &result));
  EXPECT_EQ(::GetCursor(), cursor);
  EXPECT_EQ(m_Manager->GetLayerSets(), nullptr);

  // The child starts on view 0 and finds streets 1 and 3. It then switches to view 1 and finds
  // settlement 2, which shows that both views' sets were stored, each under its own view.
  ExpectInFreshProcess(
      0,
      [](CQueryUtility* manager) {
        // Described before the switch, because the view change replaces the sets.
        std::string s = DescribeSets(manager);
        // The maps are reached through the child's active database, as the fixture's own pointers
        // belong to the closed kernel.
        gnx::CPackage* maps = gnx::CClient::GetActiveDB()->GetObjectPackage()->GetPackage(
            gnx::CString(demomap::kMapsPackage), false);
        auto* tool = dynamic_cast<qrl::testing::CFakeMapTool*>(manager->GetOwner());
        tool->script.Answer(u"GetMapView", Whole(maps->GetObjects()->GetAt(1)));
        int64_t result = 0;
        manager->RunMessage(u"UpdateMapView", tool, &result);
        return s + " / " + DescribeSets(manager);
      },
      "<STREETS:\\[1,3\\] / Settlments:\\[2\\]>");
}

// The ids of the manager's menu commands.
std::string MenuOf(CQueryUtility* manager) {
  gnx::CArray<gnx::CAnyCommand> commands;
  manager->GetMenuCommands(&commands);
  std::string s;
  for (uint32_t i = 0; i < commands.GetCount(); ++i) {
    auto* command = dynamic_cast<CQuorlanCommand*>(commands.GetAt(i));
    s += (s.empty() ? "" : " ") + std::to_string(command->GetCommandId());
  }
  return s;
}

// Two conditions shape the menu. 391, 390 and 392 need a selection, while 389, which runs the list
// tool, is left out when that tool is already active. Without an active tool the menu is empty
// even with a selection.
TEST_F(SelectionProtocolTest, TheMenuDependsOnTheSelectionAndTheActiveTool) {
  struct TCase {
    const char* name;
    int active;  // 0 none, 1 the map window tool, 2 the list tool
    bool selected;
    const char* menu;
  } const cases[] = {
      {"no active tool", 0, true, ""},
      {"nothing selected, another tool active", 1, false, "389"},
      {"selected, the list tool active", 2, true, "391 390 392"},
      {"selected, another tool active", 1, true, "391 390 392 0 389"},
  };
  for (const TCase& c : cases) {
    Fresh();
    if (c.selected) Select(m_Streets, {1});
    // Fresh clears the logs but not the owner's scripted answers, so each row has to set this
    // answer or take it away.
    if (c.active == 0)
      m_Top->script.Forget(u"GetActiveUtility");
    else
      m_Top->script.Answer(u"GetActiveUtility",
                           c.active == 1 ? Whole(m_Map.Get()) : Whole(m_Manager->GetSelectList()));
    EXPECT_EQ(MenuOf(m_Manager.Get()), c.menu) << c.name;
  }
}

// The first part checks which ids the manager knows and how it updates their state, the second
// what some of them do. 390 is enabled only with a selection, and 389 without one too. 383 and
// 393, next to known ids, are refused and left untouched.
TEST_F(SelectionProtocolTest, CommandsAreAnsweredAndUpdatedByTheirIds) {
  struct TCase {
    int32_t id;
    bool selected;
    bool answered;
    bool enabled;  // after the update, which starts from disabled and ticked
    bool ticked;
  } const cases[] = {
      {389, false, true, true, false},  {390, false, true, false, false}, {390, true, true, true, false},
      {391, false, true, false, true},  {392, false, true, false, true},  {384, false, true, false, true},
      {388, false, true, false, true},  {383, false, false, false, true}, {393, false, false, false, true},
  };
  for (const TCase& c : cases) {
    Fresh();
    if (c.selected) Select(m_Streets, {1});
    gnx::CPtr<CQuorlanCommand> command(new CQuorlanCommand(m_Manager.Get(), nullptr, c.id, nullptr));
    // Starting from disabled and ticked makes both possible changes visible: 389 ends enabled and
    // unticked, while 391 stays as it was.
    command->SetEnabled(false);
    command->SetChecked(true);
    EXPECT_EQ(m_Manager->OnUpdateCommand(command.Get()), c.answered) << c.id;
    EXPECT_EQ(command->IsEnabled(), c.enabled) << c.id;
    // The first update may have changed the command, so the second begins from the same state
    // again.
    command->SetEnabled(false);
    command->SetChecked(true);
    m_Manager->OnUpdateCommand(command.Get());
    EXPECT_EQ(command->IsChecked(), c.ticked) << c.id;
    // The command names the manager as its owner and is let go before the next row replaces that
    // manager.
    command.Remove();
  }

  // What the commands do.
  Fresh();
  Select(m_Streets, {1, 3});
  m_Map->log.clear();
  m_Top->log.clear();
  m_Receiver->notices.clear();
  gnx::CPtr<CQuorlanCommand> show(new CQuorlanCommand(m_Manager.Get(), nullptr, 389, nullptr));
  gnx::CPtr<CQuorlanCommand> identify(new CQuorlanCommand(m_Manager.Get(), nullptr, 384, nullptr));
  gnx::CPtr<CQuorlanCommand> unselect(new CQuorlanCommand(m_Manager.Get(), nullptr, 392, nullptr));
  gnx::CPtr<CQuorlanCommand> other(new CQuorlanCommand(m_Manager.Get(), nullptr, 400, nullptr));
  // 384 is answered without any message leaving the manager, whereas the unknown 400 below is
  // refused.
  EXPECT_TRUE(m_Manager->OnCommand(identify.Get(), nullptr));
  EXPECT_EQ(Sent(), "");
  EXPECT_FALSE(m_Manager->OnCommand(other.Get(), nullptr));
  EXPECT_TRUE(show->DoExecute(nullptr)) << "run from a menu, as its owner's command";
  ASSERT_EQ(Sent(), "RunUtility");
  // RunUtility isn't kept by the map tool; it climbs to the top owner and carries the list tool to
  // run.
  EXPECT_EQ(m_Top->log.back().p[0], Whole(m_Manager->GetSelectList()));
  m_Top->log.clear();
  ListCalls();
  // The set is emptied but stays in place with its key, hence "STREETS:[]" rather than an empty
  // description.
  EXPECT_TRUE(m_Manager->OnCommand(unselect.Get(), nullptr));
  EXPECT_EQ(Sent(), "Redraw SetCurrentObject");
  EXPECT_EQ(DescribeSets(m_Manager.Get()), "STREETS:[]");
  EXPECT_EQ(ListCalls(), "Refresh(1) RebuildToolBar");
  for (gnx::CPtr<CQuorlanCommand>* c : {&show, &identify, &unselect, &other}) c->Remove();
}

// Sets up every kind of set side by side: the cosmetic layer, a filled and an empty layer set, a
// pair keyed by a filter and one keyed by a table.
TEST_F(SelectionProtocolTest, UnselectAllEmptiesEverySetAlsoBehindAFilterKey) {
  gnx::CLayer* cosmetic = m_Manager->GetCosmeticLayer();
  cosmetic->AppendRecord(new gnx::CGeoPoint(5, 5), true, false);
  // The new point was appended at the end, so its position is the count less one.
  ASSERT_TRUE(m_Manager->AppendItem(cosmetic, cosmetic->GetRecord(cosmetic->GetCount() - 1), false, 0, false));
  Select(m_Streets, {1, 3});
  Select(Layer(demomap::kSettlementLayer), {});
  // A table pair keyed by a filter, then one keyed by a table: walked last first.
  gnx::CFilter* filterKey = m_Streets->CreateFilter(false);
  // Held by the test as well, so that its count can still be read after the manager has emptied
  // it.
  gnx::CSubtable* filtered = Keep(Items(m_Streets, {2}));
  // The store is flat, so the key has to be appended right before its set.
  m_Manager->GetStore()->DoAppend(filterKey);
  m_Manager->GetStore()->DoAppend(filtered);
  Select(m_Sights, {0}, CQueryUtility::kTableSet);
  m_Receiver->notices.clear();
  m_Map->log.clear();
  m_Top->log.clear();

  m_Manager->UnselectAll(true);
  // Four notices for five sets: cosmetic, streets, the filtered streets and sights. The settlement
  // set was empty from the start.
  EXPECT_EQ(Notices(), "RemoveSelItems RemoveSelItems RemoveSelItems RemoveSelItems")
      << "one per set that held records";
  EXPECT_EQ(filtered->GetCount(), 0u) << "the set behind the filter key too";
  gnx::CPtrArray<gnx::CAnyObject> left;
  m_Manager->GatherSelected(&left);
  EXPECT_EQ(left.GetCount(), 0u);
  EXPECT_EQ(Sent(), "Redraw SetCurrentObject");
  ASSERT_EQ(m_Map->Count(u"Redraw"), 1);
  EXPECT_EQ(m_Map->log[0].p[0], 0) << "the whole map";

  m_Top->log.clear();
  m_Map->log.clear();
  // Without the redraw, and with nothing left to remove, the current object is still reset.
  m_Manager->UnselectAll(false);
  EXPECT_EQ(Sent(), "SetCurrentObject");
}

// Both actions first ask which map tool there is. If it isn't active, the map is opened through
// RunMapper; if it is, the messages go straight to the map. An empty selection sends nothing at
// all.
TEST_F(SelectionProtocolTest, ScalingAndBlinkingOpenTheMapWhenItIsNotShown) {
  m_Manager->ScaleToSelection();
  m_Manager->BlinkSelection();
  EXPECT_EQ(Sent(), "") << "nothing selected";

  Select(m_Streets, {1, 3});
  m_Top->script.Answer(u"FindMapperUtility", Whole(m_Map.Get()));  // the fake tool is never active
  m_Manager->ScaleToSelection();
  EXPECT_EQ(Sent(), "FindMapperUtility RunMapper");
  // A reference into the owner's log, so it has to be read before that log is cleared.
  const TRecordedMessage& run = m_Top->log.back();
  EXPECT_NE(run.p[0], 0);
  EXPECT_EQ(run.p[1], 0);
  EXPECT_EQ(run.p[2], 1);
  m_Top->log.clear();
  m_Manager->BlinkSelection();
  EXPECT_EQ(Sent(), "Blink FindMapperUtility RunMapper") << "map tool first, then the blink";
  EXPECT_EQ(m_Top->log.back().sender, nullptr);

  // An active tool standing in for the map window tool: scaled, then blinked.
  m_Map->log.clear();
  m_Top->log.clear();
  // The manager was activated by Fresh, so it can play the active tool that the fake one never is.
  // RunMapper is then not sent.
  m_Top->script.Answer(u"FindMapperUtility", Whole(m_Manager.Get()));
  m_Manager->ScaleToSelection();
  EXPECT_EQ(Sent(), "Scale Blink FindMapperUtility");
  EXPECT_EQ(m_Map->log[0].p[0], m_Map->log[1].p[0]);
}

// A set whose table has a layer view is handed over as one collection view, made once and reused.
// Other sets are handed over record by record.
TEST_F(SelectionProtocolTest, CollectionViewsAreCachedPerTableName) {
  Select(m_Streets, {1, 3});
  Select(m_Sights, {0, 2}, CQueryUtility::kTableSet);
  gnx::CPtrArray<gnx::CAnyObject> out;
  m_Manager->CollectViews(&out, m_Streets, m_Manager->FindSet(m_Streets));
  // The array is not emptied between calls: the repeat adds a second entry, which must be the same
  // view object as the first.
  m_Manager->CollectViews(&out, m_Streets, m_Manager->FindSet(m_Streets));
  ASSERT_EQ(out.GetCount(), 2u);
  EXPECT_EQ(out.DoGetInstance(0), out.DoGetInstance(1));
  auto* view = dynamic_cast<gnx::CCollectionView*>(out.DoGetInstance(0));
  ASSERT_NE(view, nullptr);
  // The view shows the set's own records, not a copy of them.
  EXPECT_EQ(view->GetCollection().Get(), m_Manager->FindSet(m_Streets)->GetRecords());
  EXPECT_EQ(m_Manager->GetViews()->GetCount(), 1u);
  // Sights holds records 0 and 2, so two entries join the two already there. The cache stays at
  // one view.
  m_Manager->CollectViews(&out, m_Sights, m_Manager->FindSet(m_Sights));
  ASSERT_EQ(out.GetCount(), 4u) << "no layer view: the records one by one";
  EXPECT_EQ(out.DoGetInstance(2), m_Sights->GetRecord(0));
  EXPECT_EQ(m_Manager->GetViews()->GetCount(), 1u);
}

}  // namespace
}  // namespace qrl::selectiontest
