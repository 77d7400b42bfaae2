/*
 * Raising through CClient is checked by what becomes visible: the text in the log sink, the calls
 * the attached event sinks get, the stored last code, and whether a CException comes out. A key
 * and a code take different paths: a key only logs or throws, while a code is also stored in the
 * process client and told to its sinks. The fixture therefore installs a client with two
 * recorders. The formatting tests need neither, and the last test follows the kernel state that
 * installing a client creates and removing it ends.
 */
#include <gtest/gtest.h>

#include "strings/string_format.h"
#include "gnx/client.h"
#include "gnxsys/exception.h"
#include "platform/utf16.h"
#include "gnx/testing/sink_capture.h"

namespace gnx {
namespace {

// Recorders share one vector and put their own name before the text, so the vector shows the order
// in which different sinks were told as well as what each one got.
struct Recorder : CClientEvent {
  std::string name;
  std::vector<std::pair<uint32_t, std::string>>* calls;
  Recorder(std::string n, std::vector<std::pair<uint32_t, std::string>>* c) : name(std::move(n)), calls(c) {}
  bool OnException(uint32_t code, const char16_t* text) override {
    calls->push_back({code, name + ":" + platform::ToUtf8(text)});
    return true;
  }
};

// The member order matters: the recorders take the address of calls, and client, declared last, is
// destroyed first, while the recorders attached to it still exist.
class RaiseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    internal::InstallProcessClient(&client);
    client.AttachEvent(&first);
    client.AttachEvent(&second);
    client.AttachEvent(&first);  // once only
  }
  void TearDown() override { internal::RemoveProcessClient(); }

  std::vector<std::pair<uint32_t, std::string>> calls;
  Recorder first{"first", &calls};
  Recorder second{"second", &calls};
  CClient client;
};

TEST_F(RaiseTest, KeysTakeTheirLevelsEffect) {
  // The word before the first dot picks the level, whatever its letter case, and a key without a
  // dot is that word alone. The whole word must match: "internals.x" is not internal, so it is
  // logged as "notify.internals.x" and does not throw.
  struct { const char16_t* key; std::string output; bool throws; } cases[] = {
      {u"InTeRnAl.x.y", testing::SinkCapture::LogLine("InTeRnAl.x.y", "n=7"), true},
      {u"system", testing::SinkCapture::LogLine("system", "n=7"), true},
      {u"fatal.gnx.CX.Run", testing::SinkCapture::LogLine("fatal.gnx.CX.Run", "n=7"), true},
      {u"message.gnx.CX", testing::SinkCapture::LogLine("message.gnx.CX", "n=7"), false},
      {u"foo.bar", testing::SinkCapture::LogLine("notify.foo.bar", "n=7"), false},
      {u"internals.x", testing::SinkCapture::LogLine("notify.internals.x", "n=7"), false},
      {u"Notify.gnx.CX", "", false},
      {u"warning.gnx.CX", "n=7\r\n", false},
      {u"DEBUG", "n=7\r\n", false},
  };
  for (auto& c : cases) {
    testing::SinkCapture sink;
    bool thrown = false;
    try {
      CClient::RaiseException(nullptr, c.key, u"n=%d", 7);
    } catch (const gnxsys::CException& e) {
      thrown = true;
      EXPECT_EQ(e.GetCode(), gnxsys::CException::kRaiseCode);
      EXPECT_EQ(std::u16string(e.GetText()), u"n=7");  // the reason travels with it
    }
    EXPECT_EQ(sink.Output(), c.output) << platform::ToUtf8(c.key);
    EXPECT_EQ(thrown, c.throws) << platform::ToUtf8(c.key);
  }
  EXPECT_EQ(client.GetLastException(), 0u);  // keys store nothing
  EXPECT_TRUE(calls.empty());                // and tell nobody
}

TEST_F(RaiseTest, CodesAreStoredToldAndTakeTheirLevelsEffect) {
  // The thousands of the code pick the level: 5002 throws without logging, 6001 logs under FATAL
  // and throws, 500 logs under MESSAGE, and 0 and 7000 do neither. A null or empty format takes
  // the code's own description where there is one, so 5001 with "" gives "Class does not exist",
  // while 500 with "" stays empty.
  struct { uint32_t code; const char16_t* format; std::string text; std::string output; bool throws; } cases[] = {
      {1003, u"notify.CServer.ConnectDatabase - Invalid file name or path",
       "notify.CServer.ConnectDatabase - Invalid file name or path", "", false},
      {5002, nullptr, "Object cannot vizualize", "", true},
      {5001, u"", "Class does not exist", "", true},
      {6001, u"boom %S", "boom it", testing::SinkCapture::LogLine("FATAL", "boom it"), true},
      {3001, u"os", "os", "", true},
      {500, u"", "", testing::SinkCapture::LogLine("MESSAGE", ""), false},
      {2001, u"w", "w", "", false},
      {4001, u"d", "d", "", false},
      {0, u"zero", "zero", "", false},
      {7000, u"high", "high", "", false},
  };
  for (auto& c : cases) {
    calls.clear();
    testing::SinkCapture sink;
    bool thrown = false;
    try {
      // The extra argument goes to every case, but only the format with %S uses it: "boom %S"
      // becomes "boom it".
      CClient::RaiseException(nullptr, c.code, c.format, u"it");
    } catch (...) {
      thrown = true;
    }
    EXPECT_EQ(sink.Output(), c.output) << c.code;
    EXPECT_EQ(thrown, c.throws) << c.code;
    EXPECT_EQ(client.GetLastException(), c.code);
    // Every sink is told, the last attached first, before the level acts.
    ASSERT_EQ(calls.size(), 2u) << c.code;
    EXPECT_EQ(calls[0], (std::pair<uint32_t, std::string>{c.code, "second:" + c.text}));
    EXPECT_EQ(calls[1], (std::pair<uint32_t, std::string>{c.code, "first:" + c.text}));
  }
  // With second detached one call remains, so first, attached twice in SetUp, is still told once.
  client.DetachEvent(&second);
  calls.clear();
  CClient::RaiseException(nullptr, 1009u, u"x");
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(RaiseTest, WithoutAProcessClientCodesStillActByLevel) {
  // Stores 1004 in the client while it is installed, so that the 1003 raised after its removal can
  // be shown not to have reached it.
  client.RaiseException(nullptr, 1004u, u"kept");
  internal::RemoveProcessClient();
  calls.clear();
  CClient::RaiseException(nullptr, 1003u, u"t");
  EXPECT_EQ(client.GetLastException(), 0u);
  EXPECT_TRUE(calls.empty());
  EXPECT_THROW(CClient::RaiseException(nullptr, 5001u, nullptr), gnxsys::CException);
  // Installing the client again makes its stored code readable through GetLastException, which
  // answered 0 without a process client.
  internal::InstallProcessClient(&client);
  EXPECT_EQ(client.GetLastException(), 1004u);  // the client kept its own code
}

TEST_F(RaiseTest, DescriptionsAndEnumerations) {
  std::u16string key = u"k", text = u"t";
  EXPECT_FALSE(CClient::GetLastException(key, text));
  EXPECT_TRUE(key.empty() && text.empty());
  std::u16string desc = u"untouched";
  // A code without a description answers false and leaves the output string as it was, whereas the
  // two-string GetLastException above empties both of its outputs.
  EXPECT_FALSE(CClient::GetExceptionDesc(5003, desc));
  EXPECT_EQ(desc, u"untouched");
  EXPECT_TRUE(CClient::GetExceptionDesc(5002, desc));
  EXPECT_EQ(desc, u"Object cannot vizualize");
  struct Names : CClientEvent {
    std::vector<std::string> seen;
    void OnEnumerate(const char16_t* n, const char16_t* d, const char16_t* r) override {
      seen.push_back(platform::ToUtf8(n) + "|" + std::to_string(platform::Utf16Length(d) > 0) + "|" + platform::ToUtf8(r));
    }
  } names;
  client.EnumExceptions(&names);
  // A null receiver is accepted, and EnumStatistics reports nothing to its receiver: the seven
  // entries expected below all come from the first call.
  client.EnumExceptions(nullptr);
  client.EnumStatistics(&names);
  EXPECT_EQ(names.seen, (std::vector<std::string>{"message|1|", "notify|1|", "warning|1|", "debug|1|",
                                                   "system|1|", "internal|1|", "fatal|1|"}));
}

// Raising formats its text with the string engine over a plain buffer: no kernel heap
// and no process client exist here.
std::u16string FormatText(const char16_t* format, ...) {
  std::u16string out;
  va_list ap;
  va_start(ap, format);
  internal::FormatV(out, format, ap);
  va_end(ap);
  return out;
}

TEST(FormatText, DirectivesRaisingUses) {
  EXPECT_EQ(FormatText(u"%d|%5d|%-5d|%05d", 42, 42, 42, 42), u"42|   42|42   |00042");
  EXPECT_EQ(FormatText(u"%+d % d %+05d %05d", 7, 7, 7, -42), u"+7  7 +0007 -0042");
  // Width is a minimum, so 12345 is not cut to three characters; precision pads with zeros, and ^
  // groups the digits by threes with a space.
  EXPECT_EQ(FormatText(u"%-3d|%.3d|%^d", 12345, 7, -123456), u"12345|007|-123 456");
  EXPECT_EQ(FormatText(u"%u %I64u %I64d", -1, -5ll, 1ll << 40), u"4294967295 5 1099511627776");
  // The 0x prefix counts towards the width: %#06x of 255 gives the six characters 0x00FF.
  EXPECT_EQ(FormatText(u"%x %#x %#06x %o %#o", 255, 255, 255, 8, 8), u"FF 0xFF 0x00FF 10 010");
  EXPECT_EQ(FormatText(u"%c|%3c|%-3c|", 65, 65, 65), u"A|  A|A  |");
  EXPECT_EQ(FormatText(u"%s %S %.2s %5S", "abc", u"abc", "abc", u"abc"), u"abc abc ab   abc");
  EXPECT_EQ(FormatText(u"%f %.2f %08.2f %+08.2f", 1.5, 2.999, 3.14159, 3.14159), u"1.500000 3.00 00003.14 +0003.14");
  // Each star takes its number from the arguments before the value: 5 is the width of 42, and 2
  // the precision of 3.14159.
  EXPECT_EQ(FormatText(u"%*d %.*f %n %p 100%%", 5, 42, 2, 3.14159, nullptr, nullptr), u"   42 3.14 ???? ???? 100%");
  EXPECT_EQ(FormatText(u"%S|%s", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)), u"|");
  std::u16string out;
  testing::SinkCapture sink;
  // The va_list must be ended on the throwing path too, hence the catch that rethrows.
  auto bad = [&](const char16_t* f, ...) {
    va_list ap;
    va_start(ap, f);
    try {
      internal::FormatV(out, f, ap);
    } catch (...) {
      va_end(ap);
      throw;
    }
    va_end(ap);
  };
  EXPECT_THROW(bad(u"100%y"), gnxsys::CException);
  // The text before the unknown directive was already written to out and stays there after the
  // throw.
  EXPECT_EQ(out, u"100");
  EXPECT_EQ(sink.Output(), testing::SinkCapture::LogLine("internal.gnx.CString.FormatV.bad_parameter",
                                                         "Parameter '100%y' is incorrect"));
}

}  // namespace
}  // namespace gnx

#include "gnx/kernel_state.h"

namespace gnx {
namespace {

TEST(KernelState, BuiltZeroedForTheFirstClientAndGoneAfterRemoval) {
  ASSERT_EQ(g_KernelState, nullptr);
  CClient client;
  internal::InstallProcessClient(&client);
  ASSERT_NE(g_KernelState, nullptr);
  EXPECT_EQ(g_KernelState->m_Client, &client);
  // Installing a client builds the state record but no object heap.
  EXPECT_EQ(g_KernelState->m_ObjectCache, nullptr);
  EXPECT_EQ(g_KernelState->m_Collecting, 0);
  EXPECT_EQ(g_KernelState->m_TrackNewObjects, 0);
  // Kept to compare addresses: a second install that rebuilt the record would lose the first
  // client's state.
  TKernelState* first = g_KernelState;
  CClient other;
  internal::InstallProcessClient(&other);  // the record is kept
  EXPECT_EQ(g_KernelState, first);
  internal::RemoveProcessClient();
  EXPECT_EQ(g_KernelState, nullptr);
  EXPECT_EQ(internal::GetProcessClient(), nullptr);
}

}  // namespace
}  // namespace gnx
