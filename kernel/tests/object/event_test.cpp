/*
 * Checks the two-sided link between an object and the sinks attached to it. Attaching makes the
 * object's event site on first need and records the link on both sides, so either side can undo it
 * when it is detached or destroyed. Firing goes through the site and calls a chosen member
 * function on each sink. The sinks write their letter into a shared log, which makes the order of
 * calls visible.
 */
#include "gnx/event.h"

#include <gtest/gtest.h>

#include <string>

#include "gnx/object.h"

namespace gnx {
namespace {

// The using declarations make both calls public, so that tests and the sink's own handler can
// reach them.
class TObserved : public CAnyObject {
 public:
  using CAnyObject::AttachEvent;
  using CAnyObject::DetachEvent;
};

class TSink : public CAnyEvent {
 public:
  explicit TSink(std::string* log, char name) : m_Log(log), m_Name(name) {}
  ~TSink() = default;
  virtual void OnNotify(int n) { *m_Log += std::string(1, m_Name) + std::to_string(n); }
  virtual int OnAnswer() { return m_Name; }
  void OnDetachSelf(TObserved* from) {
    *m_Log += m_Name;
    // Changes the sink list while it is being fired. The log CBA in the test shows that no sink is
    // skipped by this.
    from->DetachEvent(this);
  }
  std::string* m_Log;
  char m_Name;
};

TEST(Events, FiresLastAttachedFirstAndAnswersWithTheFirst) {
  std::string log;
  TObserved object;
  TSink a(&log, 'A'), b(&log, 'B'), c(&log, 'C');
  EXPECT_EQ(object.GetEvents(), nullptr);
  object.AttachEvent(&a);
  object.AttachEvent(&b);
  object.AttachEvent(&c);
  object.AttachEvent(&a);  // twice: one entry on each side
  ASSERT_NE(object.GetEvents(), nullptr);
  EXPECT_EQ(object.GetEvents()->GetCount(), 3u);
  EXPECT_EQ(a.GetSiteCount(), 1u);
  CEventSite::FireEvent(object.GetEvents(), &TSink::OnNotify, 1);
  EXPECT_EQ(log, "C1B1A1");
  // The answer comes from the sink attached first, which firing reached last.
  EXPECT_EQ(CEventSite::FireEventResult(object.GetEvents(), &TSink::OnAnswer), 'A');
  EXPECT_EQ(CEventSite::FireEventResult(static_cast<CEventSite*>(nullptr), &TSink::OnAnswer), 0);
  CEventSite::FireEvent(static_cast<CEventSite*>(nullptr), &TSink::OnNotify, 2);  // nothing
}

TEST(Events, AHandlerMayDetachItsOwnSink) {
  std::string log;
  TObserved object;
  TSink a(&log, 'A'), b(&log, 'B'), c(&log, 'C');
  object.AttachEvent(&a);
  object.AttachEvent(&b);
  object.AttachEvent(&c);
  CEventSite::FireEvent(object.GetEvents(), &TSink::OnDetachSelf, &object);
  EXPECT_EQ(log, "CBA");
  EXPECT_EQ(object.GetEvents()->GetCount(), 0u);
  EXPECT_EQ(a.GetSiteCount(), 0u);
  EXPECT_NE(object.GetEvents(), nullptr);  // the site stays once made
}

TEST(Events, DestroyingEitherSideDetachesBoth) {
  std::string log;
  TSink survivor(&log, 'S');
  {
    TObserved first, second;
    {
      // This sink dies before the objects do, so both must drop it; the survivor covers the
      // opposite order and outlives both objects.
      TSink shortLived(&log, 'X');
      first.AttachEvent(&shortLived);
      second.AttachEvent(&shortLived);
      first.AttachEvent(&survivor);
      second.AttachEvent(&survivor);
      EXPECT_EQ(survivor.GetSiteCount(), 2u);
    }
    EXPECT_EQ(first.GetEvents()->GetCount(), 1u);
    EXPECT_EQ(second.GetEvents()->GetSink(0), &survivor);
  }
  EXPECT_EQ(survivor.GetSiteCount(), 0u);  // the objects went first; the sink lives on

  TObserved object;
  object.DetachEvent(&survivor);  // no site: nothing
  // A null sink is ignored before a site is made, as the next check shows.
  object.AttachEvent(nullptr);
  EXPECT_EQ(object.GetEvents(), nullptr);
  object.AttachEvent(&survivor);
  TSink stranger(&log, 'Z');
  object.DetachEvent(&stranger);  // not attached: nothing
  EXPECT_EQ(object.GetEvents()->GetCount(), 1u);
  object.DetachEvent(&survivor);
}

}  // namespace
}  // namespace gnx
