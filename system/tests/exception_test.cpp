/*
 * Tests the error class: the limits of its text and codes, what ShowMessage writes to the log, and
 * the message box it falls back on when the log can't be opened. A temporary folder receives
 * "Errors.txt", and a fixed clock and zone make each stamp predictable. Message boxes, messages
 * and debug output are read back from recorded lists that outlive a single test, so tests clear
 * the list they are about to check. GetLastError is checked for separate text per thread.
 */
#include "gnxsys/exception.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gnxsys/message_record.h"
#include "gnxsys/time_source.h"
#include "message_kind.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace gnxsys {
namespace {

TEST(CException, TextIsCutTo511Units) {
  // One text is over the limit and one exactly on it, so a limit that is off by one would show in
  // either.
  std::u16string long_text(600, u'x'), exact(511, u'y');
  EXPECT_EQ(std::u16string(CException(1016, long_text.c_str()).GetText()), long_text.substr(0, 511));
  EXPECT_EQ(std::u16string(CException(1016, exact.c_str()).GetText()), exact);
  // A null text must read back as an empty string, not as a null pointer.
  CException empty(1015, nullptr);
  EXPECT_EQ(empty.GetCode(), 1015);
  EXPECT_EQ(std::u16string(empty.GetText()), u"");
  EXPECT_EQ(CException().GetCode(), 0);
}

TEST(CException, RaiseThrowsTheFatalCode) {
  try {
    CException::Raise();
    // Reached only if Raise returns, which must fail the test.
    FAIL();
  } catch (const CException& e) {
    EXPECT_EQ(e.GetCode(), 4095);
  }
}

// The log stands still at 5 March 2007, 09:04:07 local time (a zone without offset).
class FixedTime {
 public:
  // Installs its own members as the global clock and zone. The destructor withdraws both before
  // the members are destroyed, so no later call reaches a dead object.
  FixedTime() : zone_(0), clock_(Ticks(2007, 3, 5, 9, 4, 7)) {
    SetClock(&clock_);
    SetTimeZone(&zone_);
  }
  ~FixedTime() {
    SetClock(nullptr);
    SetTimeZone(nullptr);
  }
  // std::tm counts years from 1900 and months from 0, so March 2007 is stored as 107 and 2. timegm
  // reads the fields as UTC, which equals local time in a zone without offset, and the epoch
  // constant shifts Unix seconds to the 1601 scale.
  static int64_t Ticks(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return kUnixEpochTicks + static_cast<int64_t>(timegm(&tm)) * kTicksPerSecond;
  }

 private:
  CFixedZone zone_;
  CFixedClock clock_;
};

class ShowMessageTest : public ::testing::Test {
 protected:
  // The list of boxes is global; entries from earlier tests would upset the counts below.
  ShowMessageTest() { platform::ClearRecentMessageBoxes(); }
  // Makes "Errors.txt" impossible to open (a folder of that name), even for root.
  void BlockLog() { std::filesystem::create_directory(folder_.File("Errors.txt")); }
  platform::testing::TempFolder folder_;
  FixedTime time_;
};

TEST_F(ShowMessageTest, AppendsStampThreeBlanksTextAndLineFeed) {
  // The size check further down expects only the two messages of this test.
  ClearRecentMessages();
  CException::ShowMessage(u"message.gnx.test", u"first");
  CException::ShowMessage(u"message.gnx.test", u"Ошибка: ü");
  EXPECT_EQ(folder_.Read("Errors.txt"), "05-Mar-07 09:04:07   first\n"
                                        "05-Mar-07 09:04:07   " + platform::ToUtf8(u"Ошибка: ü") + "\n");
  // A message that reached the log must not also open a box.
  EXPECT_TRUE(platform::RecentMessageBoxes().empty());
  auto recent = RecentMessages();
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0].key, u"message.gnx.test");  // kept for tests, never logged
  EXPECT_EQ(recent[1].text, u"Ошибка: ü");
  struct stat st;
  ASSERT_EQ(stat(folder_.File("Errors.txt").c_str(), &st), 0);
  // Only the owner may read or write the log. The mask removes the file type bits from the mode.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Only the text is logged, never the key; a null text is an empty line.
  CException::ShowMessage(u"%sInternal Error: gnxsys::CIniFile::WriteStr", nullptr);
  // rfind finds the last stamp, so only the newest line is compared. With a null text it ends
  // right after the three blanks.
  EXPECT_EQ(folder_.Read("Errors.txt").substr(folder_.Read("Errors.txt").rfind("05-Mar")), "05-Mar-07 09:04:07   \n");
}

TEST_F(ShowMessageTest, UnopenableLogShowsCaptionAndIconOfTheKey) {
  BlockLog();
  // The part before the first dot selects the caption. Case counts and a shortened word is enough:
  // "warn" gives a warning and "m" a message, but "Fatal" and "warningX" fall back to "notify". An
  // empty part or a null key gives "Notify" with a capital.
  struct Case {
    const char16_t* key;
    const char16_t* caption;
    UINT icon;
  } cases[] = {
      {u"message.gnx.x", u"message", MB_ICONINFORMATION},
      {u"m", u"message", MB_ICONINFORMATION},
      {u"fatal.gnx.x", u"fatal error", MB_ICONSTOP},
      {u"Fatal.gnx.x", u"notify", MB_ICONINFORMATION},
      {u"internal.gnx.CClass.CreateInstance.invalid_class", u"internal error", MB_ICONSTOP},
      {u"Internal error", u"notify", MB_ICONINFORMATION},
      {u"warn.gnx.x", u"warning", MB_ICONEXCLAMATION},
      {u"warningX.y", u"notify", MB_ICONINFORMATION},
      {u"debug", u"debug message", MB_ICONQUESTION},
      {u"system.gnx.CSysFunc.ThreadStart", u"system error", MB_ICONSTOP},
      {u"notify.x", u"notify", MB_ICONINFORMATION},
      {u"Notify.x", u"notify", MB_ICONINFORMATION},
      {u"gnxsys.CMemory.Reserve.enought_memory", u"notify", MB_ICONINFORMATION},
      {u"%sInternal Error: gnxsys::CIniFile::WriteStr", u"notify", MB_ICONINFORMATION},
      {u".gnx", u"Notify", MB_ICONINFORMATION},
      {u"", u"Notify", MB_ICONINFORMATION},
      {nullptr, u"Notify", MB_ICONINFORMATION},
  };
  for (const Case& c : cases) {
    // Cleared for every case, so that exactly one box belongs to the key under test.
    platform::ClearRecentMessageBoxes();
    CException::ShowMessage(c.key, u"the text");
    auto boxes = platform::RecentMessageBoxes();
    std::string key = c.key ? platform::ToUtf8(c.key) : "(null)";
    // Stops here if no box was recorded, since the next lines read boxes[0].
    ASSERT_EQ(boxes.size(), 1u) << key;
    EXPECT_EQ(boxes[0].caption, c.caption) << key;
    EXPECT_EQ(boxes[0].text, u"the text") << key;
    EXPECT_EQ(boxes[0].type, c.icon | MB_TOPMOST | MB_OK) << key;
  }
}

// FromKey looks at the first character alone and ignores its case, so it is looser than the
// captions ShowMessage picks in the test above: here "F.k" is a fatal error.
TEST(MessageKind, FirstCharacterInEitherCase) {
  struct Case {
    char16_t first;
    const char16_t* caption;
    uint32_t icon;
  } cases[] = {
      {u'd', u"debug message", 0x20}, {u'f', u"fatal error", 0x10}, {u'i', u"internal error", 0x10},
      {u'm', u"message", 0x40},       {u'n', u"notify", 0x40},      {u's', u"system error", 0x10},
      {u'w', u"warning", 0x30},       {u'x', u"Notify", 0x40},      {u'.', u"Notify", 0x40},
  };
  for (const Case& c : cases) {
    // Shifts a small letter to its capital: 'd' is 100, and 100 - 97 + 65 is 68, 'D'.
    for (char16_t first : {c.first, static_cast<char16_t>(c.first - u'a' + u'A')}) {
      // A dot has no capital; the shift would turn it into a control character, so that round is
      // skipped.
      if (c.first == u'.' && first != u'.') continue;
      const char16_t key[] = {first, u'.', u'k', 0};
      message_kind::TKind kind = message_kind::FromKey(key);
      EXPECT_EQ(std::u16string(kind.caption), c.caption) << static_cast<char>(first);
      EXPECT_EQ(kind.icon, c.icon) << static_cast<char>(first);
    }
  }
}

// A link in place of the log counts as a log that can't be opened: its target keeps its content
// and the text goes to a message box instead.
TEST_F(ShowMessageTest, LogIsNotFollowedThroughASymbolicLink) {
  folder_.Write("elsewhere.txt", "keep\n");
  ASSERT_EQ(symlink(folder_.File("elsewhere.txt").c_str(), folder_.File("Errors.txt").c_str()), 0);
  CException::ShowMessage(u"message.x", u"text");
  EXPECT_EQ(folder_.Read("elsewhere.txt"), "keep\n");
  EXPECT_EQ(platform::RecentMessageBoxes().size(), 1u);
}

// Eight threads write 100 lines each to one log. Their lengths run from 300 to 559 characters, so
// the longest also show that ShowMessage does not cut at the 511 units of a CException text.
TEST_F(ShowMessageTest, ConcurrentCallersWriteWholeLines) {
  constexpr int kThreads = 8, kLines = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // Long lines of one letter each, so that a mixed line shows.
      std::u16string text(300 + 37 * t, static_cast<char16_t>(u'a' + t));
      for (int i = 0; i < kLines; ++i) CException::ShowMessage(u"message.concurrent", text.c_str());
    });
  for (auto& t : threads) t.join();
  std::istringstream log(folder_.Read("Errors.txt"));
  std::string line;
  int count[kThreads] = {};
  while (std::getline(log, line)) {
    // The stamp takes 18 characters and the blanks 3, so the text starts at 21.
    ASSERT_EQ(line.compare(0, 21, "05-Mar-07 09:04:07   "), 0) << line;
    std::string text = line.substr(21);
    // The first letter names the thread that wrote the line. An empty text becomes -1 and fails
    // the next check, before t is used as an index into count.
    int t = text.empty() ? -1 : text[0] - 'a';
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    ASSERT_EQ(text, std::string(300 + 37 * t, static_cast<char>('a' + t)));
    ++count[t];
  }
  // Full counts prove that no line was lost, where the loop above proves only that none was mixed.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(count[t], kLines) << t;
}

TEST(CException, GetLastErrorIsTheCallingThreadsErrno) {
  errno = 0;
  EXPECT_EQ(std::u16string(CException::GetLastError()), u"");
  errno = ENOENT;
  // The pointer is kept while another thread asks for its own error; the text behind it must stay
  // the same, which a buffer shared between threads would not allow.
  const char16_t* mine = CException::GetLastError();
  EXPECT_EQ(std::u16string(mine), u"No such file or directory");
  EXPECT_EQ(errno, ENOENT);  // reading it leaves errno alone
  std::u16string theirs;
  std::thread other([&] {
    errno = EACCES;
    theirs = CException::GetLastError();
  });
  // The join comes before theirs is read, so the two threads never touch it at once.
  other.join();
  EXPECT_EQ(theirs, u"Permission denied");
  EXPECT_EQ(std::u16string(mine), u"No such file or directory");  // not overwritten
  // A number the system has no text for still gives a message, with the number in it.
  errno = 123456;
  EXPECT_EQ(std::u16string(CException::GetLastError()), u"Unknown error 123456");
}

TEST(CException, ShowMessageKeepsErrnoAndNeverThrows) {
  platform::testing::TempFolder folder;
  // Callers may still need errno after reporting, so the value set here must survive the logging,
  // whose file calls could change it.
  errno = EBADF;
  CException::ShowMessage(u"message", u"x");
  EXPECT_EQ(errno, EBADF);
}

TEST(CException, DebugWritesTheTextUnchanged) {
  platform::testing::TempFolder folder;  // the debug log goes there
  platform::ClearRecentDebugOutput();
  CException::Debug(u"one");
  CException::Debug(u"two\n");
  CException::Notify(u"ignored");
  // Debug adds no line feed to "one" and keeps the one in "two". Notify leaves no trace in this
  // output.
  EXPECT_EQ(platform::RecentDebugOutput(), (std::vector<std::u16string>{u"one", u"two\n"}));
}

}  // namespace
}  // namespace gnxsys
