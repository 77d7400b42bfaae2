/*
 * Checks utilities, the commands that run them and the script contexts they work with. A message
 * given to any utility climbs from owner to owner until one answers; CManager stands at the top of
 * such chains and records what arrives, which is how the tests see what a command sends. CTool
 * plays the target and gives answers that differ from the defaults, so a forwarded answer can be
 * told from a default one. The remaining tests cover activation sinks, the stored style, tag
 * attributes and the objects a context keeps by name.
 */
#include "gnx/utility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnx/any_command.h"
#include "gnx/command_context.h"
#include "gnx/message.h"
#include "gnx/stream.h"
#include "gnxsys/exception.h"
#include "object_fixture.h"

namespace gnx {
namespace {

using UtilityTest = testing::KernelTest;

// Copies the name and the parameters out of a message, so a record does not depend on the message
// staying alive after DoMessage returns.
struct TSeen {
  std::u16string name;
  CAnyObject* sender;
  int64_t p1, p2, p3, p4;
};

// The top of an owner chain: records every message and answers with a set result.
class CManager : public CAnyUtility {
 public:
  std::vector<TSeen> m_Seen;
  bool m_Answer = true;

 protected:
  // Does not call the base method, so a message ends here whatever the answer is.
  bool DoMessage(CMessage* m) override {
    m_Seen.push_back({m->GetName()->GetBuffer(), m->GetSender(), m->GetParam1(), m->GetParam2(),
                      m->GetParam3(), m->GetParam4()});
    // The result is set even when the answer is false; the return value alone says whether the
    // message was handled.
    m->SetResult(42);
    return m_Answer;
  }
};

// A tool with a name, an icon and an activation state of its own.
class CTool : public CAnyUtility {
 public:
  using CAnyUtility::CAnyUtility;
  bool IsActive() override { return m_Active; }
  // A command without a target reports itself enabled, so false can only come from this tool. The
  // icon 7 works the same way against the default 0.
  bool IsEnabled() override { return false; }
  bool GetName(CString& text) override {
    text.SetBuffer(u"Tool");
    return true;
  }
  int32_t GetDefaultIcon() override { return 7; }
  bool m_Active = false;
  bool m_Agree = true;

 protected:
  // Lets a test refuse activation, in which case Activate returns false and no sink is told.
  bool DoActivate() override { return m_Agree; }
};

class CRecorder : public CUtilityEvent {
 public:
  explicit CRecorder(std::vector<std::u16string>* log, const char16_t* tag) : m_Log(log), m_Tag(tag) {}
  void OnActivate(CAnyUtility*) override { m_Log->push_back(m_Tag + u"+"); }
  void OnDeactivate(CAnyUtility*) override { m_Log->push_back(m_Tag + u"-"); }
  std::vector<std::u16string>* m_Log;
  std::u16string m_Tag;
};

TEST_F(UtilityTest, MessagesClimbTheOwnerChainToTheTop) {
  CManager top;
  // Builds the chain low, middle, top. The middle one has no handler of its own and only passes
  // messages on.
  CAnyUtility middle(&top, nullptr);
  CAnyUtility low(&middle, nullptr);
  int64_t result = 0;
  EXPECT_TRUE(low.RunMessage(u"Ping", &low, &result, 1, 2, 3, 4));
  EXPECT_EQ(result, 42);
  ASSERT_EQ(top.m_Seen.size(), 1u);
  EXPECT_EQ(top.m_Seen[0].name, u"Ping");
  // The sender stays the utility named in the call, not the last one the message passed through.
  EXPECT_EQ(top.m_Seen[0].sender, &low);
  EXPECT_EQ(top.m_Seen[0].p4, 4);

  top.m_Answer = false;  // nobody answers: false all the way down
  EXPECT_FALSE(low.RunMessage(u"Ping", &low, &result));
  // Without an owner there is nobody to ask, so the answer is false.
  CAnyUtility alone;
  EXPECT_FALSE(alone.RunMessage(u"Ping", &alone, &result));
  EXPECT_EQ(alone.GetStyle(), CAnyUtility::kStyleDefault);
}

TEST_F(UtilityTest, ExecutingRunsOrStopsTheTarget) {
  struct TCase {
    bool active;
    const char16_t* message;
    int64_t second;
  };
  // An inactive target is asked to run, with 1 as second parameter; an active one is asked to
  // stop, with 0.
  const TCase cases[] = {{false, u"RunUtility", 1}, {true, u"StopUtility", 0}};
  for (const TCase& c : cases) {
    CManager top;
    CTool* target = new CTool;
    target->m_Active = c.active;
    CAnyCommand* command = new CAnyCommand(&top, nullptr, target);
    {
      // Holds the command for this block only, so it is released while top, its owner, still
      // exists.
      CPtr<CAnyCommand> hold(command);
      EXPECT_EQ(target->GetOwner(), command);  // the target had no owner
      EXPECT_EQ(command->IsChecked(), c.active);
      EXPECT_TRUE(command->DoExecute(nullptr));
      ASSERT_EQ(top.m_Seen.size(), 1u);
      // Refers into the vector, which the second DoExecute below may reallocate, so it must not be
      // read after that call.
      const TSeen& seen = top.m_Seen[0];
      EXPECT_EQ(seen.name, c.message);
      EXPECT_EQ(seen.sender, command);
      // The target travels as an integer made from its CAnyUtility pointer. A receiver has to cast
      // back to that same type, since the address of a derived class may differ.
      EXPECT_EQ(seen.p1, reinterpret_cast<intptr_t>(static_cast<CAnyUtility*>(target)));
      EXPECT_EQ(seen.p2, c.second);
      EXPECT_EQ(seen.p3, 0);
      EXPECT_EQ(seen.p4, 0);
      top.m_Answer = false;
      EXPECT_FALSE(command->DoExecute(nullptr));  // the message's answer is the result
    }
  }
  // Having neither target nor owner is allowed: executing just fails.
  CAnyCommand bare;
  EXPECT_FALSE(bare.DoExecute(nullptr));
  EXPECT_FALSE(bare.IsChecked());
}

TEST_F(UtilityTest, CommandReportsItsTargetAndKeepsAnExistingOwner) {
  CManager top;
  CTool* target = new CTool(&top, nullptr);
  CPtr<CAnyCommand> command(new CAnyCommand(nullptr, nullptr, target));
  // The target came with an owner, and the command leaves it in place; only an ownerless target is
  // given the command as its owner.
  EXPECT_EQ(target->GetOwner(), &top);
  CString name;
  EXPECT_TRUE(command->GetName(name));
  EXPECT_EQ(std::u16string(name.GetBuffer()), u"Tool");
  EXPECT_EQ(command->GetDefaultIcon(), 7);
  EXPECT_FALSE(command->IsEnabled());
  CString none;
  // CTool does not override the description, so the forwarded answer is the default, false.
  EXPECT_FALSE(command->GetDescription(none));

  command->SetTarget(nullptr);  // the defaults without a target
  EXPECT_FALSE(command->GetName(none));
  EXPECT_EQ(command->GetDefaultIcon(), 0);
  EXPECT_TRUE(command->IsEnabled());
  EXPECT_EQ(target->GetOwner(), &top);
}

TEST_F(UtilityTest, ActivationTellsSinksLastAttachedFirstOnlyWhenTheToolAgrees) {
  std::vector<std::u16string> log;
  CRecorder a(&log, u"a"), b(&log, u"b");
  CTool tool;
  tool.AttachUtilityEvent(&a);
  tool.AttachUtilityEvent(&b);
  EXPECT_TRUE(tool.Activate());
  EXPECT_TRUE(tool.Deactivate());
  tool.m_Agree = false;
  EXPECT_FALSE(tool.Activate());
  // Two accepted calls with two sinks make four entries. The refused third call adds none, and b,
  // attached last, comes first each time.
  EXPECT_EQ(log, (std::vector<std::u16string>{u"b+", u"a+", u"b-", u"a-"}));
  tool.DetachUtilityEvent(&a);
  tool.DetachUtilityEvent(&b);
}

TEST_F(UtilityTest, StateCarriesTheStyleInFourBytes) {
  CAnyUtility from, to;
  from.SetStyle(0x01020304);
  CStream stream;
  from.SaveState(&stream);
  ASSERT_EQ(stream.GetSize(), 4u);
  const uint8_t* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  // The lowest byte comes first: 0x01020304 is stored as 04 03 02 01.
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[3], 0x01);
  // Writing left the position at the end, so it has to go back before the state can be read.
  stream.Seek(0);
  to.LoadState(&stream);
  EXPECT_EQ(to.GetStyle(), 0x01020304);
  to.LoadState(&stream);  // nothing left: the style stays
  EXPECT_EQ(to.GetStyle(), 0x01020304);
}

TEST_F(UtilityTest, InstanceIsHeldByReference) {
  CString* target = new CString(u"x");
  CAnyUtility tool(nullptr, target);
  // The utility gives back the very object it was given, not a copy.
  EXPECT_EQ(tool.GetInstance(), target);
  tool.SetInstance(nullptr);
  EXPECT_EQ(tool.GetInstance(), nullptr);
}

TEST_F(UtilityTest, TagAttributesAppendTheQuotedValue) {
  struct TCase {
    const char16_t* tag;
    const char16_t* name;
    bool found;
    const char16_t* value;
  };
  // An attribute counts as found only if its value has at least one character. A missing closing
  // quote is tolerated, a missing opening one is not.
  const TCase cases[] = {
      {u"<cmd a='1' b=\"2\">", u"b", true, u"2"},
      {u"<cmd a='1' b=\"2\">", u"a", true, u"1"},
      {u"<cmd a='1' b=\"2\">", u"c", false, u""},
      {u"<cmd a='it\"s' >", u"a", true, u"it\"s"},  // only the same quote closes
      {u"<cmd a='open", u"a", true, u"open"},       // to the end of the text
      {u"<cmd a=''>", u"a", false, u""},            // found but empty
      {u"<cmd a=", u"a", false, u""},               // no quote at all
  };
  for (const TCase& c : cases) {
    CScriptContext* context = new CScriptContext;
    CPtr<CScriptContext> hold(context);
    context->SetTagText(c.tag);
    // A new string for each row, because the value is appended to whatever the string already
    // holds.
    CString value;
    EXPECT_EQ(context->GetTagAttribute(c.name, value), c.found);
    EXPECT_EQ(std::u16string(value.GetBuffer()), c.value);
  }
  CPtr<CScriptContext> context(new CScriptContext);
  context->SetTagText(u"<cmd a='1' b=\"2\">");
  CString value;
  EXPECT_TRUE(context->GetTagAttribute(u"b", value));
  EXPECT_TRUE(context->GetTagAttribute(u"b", value));
  // The second call added another "2" to the first; a caller that reuses a string has to empty it
  // first.
  EXPECT_EQ(std::u16string(value.GetBuffer()), u"22");
}

TEST_F(UtilityTest, ContextsKeepOneObjectPerName) {
  CPtr<CScriptContext> context(new CScriptContext);
  CString* first = new CString(u"1");
  CString* second = new CString(u"2");
  CString* param = new CString(u"p");
  context->AppendResult(u"r", first);
  context->AppendResult(u"r", second);
  // The second object under a name replaces the first.
  EXPECT_EQ(context->GetResult(u"r"), second);
  EXPECT_EQ(context->GetResult(u"missing"), nullptr);
  context->AppendLocalParam(u"p", param);
  context->SetTagText(u"<t>");
  context->Clear();
  EXPECT_EQ(context->GetResult(u"r"), nullptr);
  EXPECT_TRUE(context->GetTagText().IsEmpty());
  EXPECT_EQ(context->GetLocalParam(u"p"), param);  // local parameters stay
  context->RemoveLocalParams();
  // Clear emptied the tag text, so it is set again here for the exception to quote.
  context->SetTagText(u"<run x='1'>");
  try {
    // A missing local parameter throws, while a missing result is just null.
    context->GetLocalParam(u"p");
    FAIL() << "no exception";
  } catch (const gnxsys::CException& e) {
    EXPECT_EQ(e.GetCode(), 0);
    EXPECT_EQ(std::u16string(e.GetText()), u"There is no local param 'p'\r\nTag : <run x='1'>");
    // The same message is also left in the context's work text.
    EXPECT_EQ(std::u16string(context->GetWorkText().GetBuffer()), e.GetText());
  }
}

}  // namespace
}  // namespace gnx
