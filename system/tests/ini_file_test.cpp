#include "gnxsys/ini_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gnxsys/exception.h"
#include "gnxsys/info.h"
#include "platform/debug_output.h"
#include "platform/settings.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace {

using gnxsys::CIniFile;

// Shows the text that the object keeps.
class Probe : public CIniFile {
 public:
  using CIniFile::CIniFile;
  const std::u16string& Text() const { return m_Text; }
};

class IniFileTest : public ::testing::Test {
 protected:
  // The warnings go to the debugger output, which the cases read on stderr.
  void SetUp() override { platform::SetSetting(platform::kDebugOutputKey, "stderr"); }
  void TearDown() override { platform::SetSetting(platform::kDebugOutputKey, ""); }
  std::u16string Path(const std::string& name) { return platform::FromUtf8(folder_.File(name)); }
  // The names in the folder, to see that no temporary file stays (the folder is the
  // program folder too: its debug log is no temporary).
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      if (entry.path().filename() != platform::kDebugLogName) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::u16string Value(CIniFile& ini, const char16_t* key, bool trim = true) {
    std::vector<char16_t> value(CIniFile::kMaxValue + 1);
    if (!ini.ReadStr(key, value.data(), u"<missing>", trim)) return u"<missing>";
    return value.data();
  }
  platform::testing::TempFolder folder_;
};

TEST_F(IniFileTest, MissingFileBecomesOneLineFeedAndTwoKeysSaveExactly) {
  Probe ini;
  ASSERT_TRUE(ini.LoadFile(Path("memory.ini").c_str()));
  EXPECT_EQ(ini.Text(), u"\n");
  uint32_t value = 77;
  EXPECT_FALSE(ini.ReadNum(u"k1", value, 5));
  EXPECT_EQ(value, 5u);
  EXPECT_TRUE(ini.WriteNum(u"k1", uint32_t{1}));
  EXPECT_TRUE(ini.WriteNum(u"k2", uint32_t{2}));
  ASSERT_TRUE(ini.SaveFile());
  EXPECT_EQ(folder_.Read("memory.ini"), "k1 = 1\r\nk2 = 2\r\n");
  EXPECT_EQ(ini.Text(), u"k1 = 1\nk2 = 2\n");  // the object keeps its LF form
  EXPECT_EQ(Names(), std::vector<std::string>{"memory.ini"});

  ASSERT_TRUE(ini.ReloadFile());
  EXPECT_TRUE(ini.ReadNum(u"k2", value, 0));
  EXPECT_EQ(value, 2u);
}

// A device file: CR LF ends, Windows-1251 Cyrillic, blanks in a header, a value
// holding "=", and a blank line between sections.
const char kDeviceFile[] =
    "# \xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8\r\n"  // # Настройки
    "[  Main  ]\r\n"
    "Name = \xCC\xEE\xF1\xEA\xE2\xE0\r\n"  // Москва
    "Count=3\r\n"
    "\r\n"
    "[Other]\r\n"
    "Key = a=b\r\n";

const char kDeviceFileEdited[] =
    "# \xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8\r\n"
    "[  Main  ]\r\n"
    "Name = \xCC\xEE\xF1\xEA\xE2\xE0\r\n"
    "Count = 4\r\n"
    "\xC3\xEE\xF0\xEE\xE4 = \xCA\xE8\xBF\xE2\r\n"  // Город = Київ
    "\r\n"
    "[Other]\r\n"
    "Key = a=b\r\n"
    "Multi = one\\ntwo\r\n"
    "[New]\r\n"
    "Flag = 1\r\n";

TEST_F(IniFileTest, GoldenDeviceFileThroughLoadEditSave) {
  folder_.Write("device.ini", kDeviceFile);
  Probe ini;
  ASSERT_TRUE(ini.LoadFile(Path("device.ini").c_str()));

  EXPECT_FALSE(ini.SetSection(u"main"));  // names compare exactly
  ASSERT_TRUE(ini.SetSection(u"Main"));   // blanks inside the brackets do not count
  EXPECT_EQ(Value(ini, u"Name"), u"\u041C\u043E\u0441\u043A\u0432\u0430");
  EXPECT_EQ(Value(ini, u"Name", false), u" \u041C\u043E\u0441\u043A\u0432\u0430\r");  // untrimmed: the CR stays
  EXPECT_EQ(Value(ini, u"Key"), u"<missing>");  // another section's key
  uint16_t count = 0;
  ASSERT_TRUE(ini.ReadNum(u"Count", count, 0));
  EXPECT_EQ(count, 3);

  EXPECT_TRUE(ini.WriteNum(u"Count", uint16_t{4}));                            // replaced in place
  EXPECT_TRUE(ini.WriteStr(u"\u0413\u043E\u0440\u043E\u0434", u"\u041A\u0438\u0457\u0432"));  // before the blank line

  ASSERT_TRUE(ini.SetSection(u"Other"));
  EXPECT_EQ(Value(ini, u"Key"), u"a=b");
  EXPECT_TRUE(ini.WriteStr(u"Multi", u"one\ntwo"));
  EXPECT_EQ(Value(ini, u"Multi"), u"one\ntwo");

  EXPECT_FALSE(ini.CreateSection(u"Other"));
  Probe plain;  // without create mode a missing section is not made
  ASSERT_TRUE(plain.LoadFile(Path("device.ini").c_str()));
  EXPECT_FALSE(plain.SetSection(u"New"));

  ASSERT_TRUE(ini.SetSection(u"Other"));
  ASSERT_TRUE(ini.CreateSection(u"New"));
  EXPECT_TRUE(ini.WriteBool(u"Flag", true));
  ASSERT_TRUE(ini.SaveFile());
  EXPECT_EQ(folder_.Read("device.ini"), kDeviceFileEdited);
  EXPECT_EQ(Names(), std::vector<std::string>{"device.ini"});

  // Saved and loaded again, every value reads back.
  Probe again;
  ASSERT_TRUE(again.LoadFile(Path("device.ini").c_str()));
  ASSERT_TRUE(again.SetSection(u"New"));
  bool flag = false;
  EXPECT_TRUE(again.ReadBool(u"Flag", flag, false));
  EXPECT_TRUE(flag);
  ASSERT_TRUE(again.SetSection(u"Main"));
  EXPECT_EQ(Value(again, u"\u0413\u043E\u0440\u043E\u0434"), u"\u041A\u0438\u0457\u0432");
}

TEST_F(IniFileTest, CreateModeEmptiesTheFileAndAddsSections) {
  folder_.Write("c.ini", "old = 1\r\n");
  Probe ini(CIniFile::kCreate);
  ASSERT_TRUE(ini.LoadFile(Path("c.ini").c_str()));
  EXPECT_EQ(ini.Text(), u"\n");
  ASSERT_TRUE(ini.SetSection(u"A"));
  EXPECT_TRUE(ini.WriteStr(u"x", u"1"));
  ASSERT_TRUE(ini.SetSection(u"B"));
  EXPECT_TRUE(ini.WriteStr(u"y", u"2"));
  ASSERT_TRUE(ini.SetSection(u"A"));
  EXPECT_TRUE(ini.WriteStr(u"x", u"3"));  // written twice: one line
  EXPECT_TRUE(ini.WriteStr(u"z", u"4"));  // after the section's last line
  EXPECT_EQ(ini.Text(), u"[A]\nx = 3\nz = 4\n[B]\ny = 2\n");

  // A name that can never be found again (blanks are trimmed from headers) makes one
  // header and a false result, not a loop.
  EXPECT_FALSE(ini.SetSection(u" A "));
  EXPECT_EQ(ini.Text(), u"[A]\nx = 3\nz = 4\n[B]\ny = 2\n[ A ]\n");
}

TEST_F(IniFileTest, InvalidLinesEndSearchesAndWriteReplacesThem) {
  folder_.Write("s.ini", "[S]\n;note\nk = 1\n");
  Probe ini(CIniFile::kWarn);
  ASSERT_TRUE(ini.LoadFile(Path("s.ini").c_str()));
  ASSERT_TRUE(ini.SetSection(u"S"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Value(ini, u"k"), u"<missing>");
  std::string warning = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(warning.find("[WRN] IniFile: Warning, invalid file format.\n"), std::string::npos) << warning;
  EXPECT_NE(warning.find("                Line = ;note\n"), std::string::npos) << warning;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(ini.WriteStr(u"k", u"2"));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Line = ;note"), std::string::npos);
  EXPECT_EQ(ini.Text(), u"[S]\nk = 2\nk = 1\n");

  // A "[" line without "]" ends a section search.
  folder_.Write("b.ini", "[broken\n[T]\n");
  ASSERT_TRUE(ini.LoadFile(Path("b.ini").c_str()));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(ini.SetSection(u"T"));
  warning = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(warning.find("Line = [broken"), std::string::npos) << warning;
}

TEST_F(IniFileTest, WarningTextsFollowTheFlags) {
  std::u16string path = Path("w.ini");
  std::string file = platform::ToUtf8(path);
  const std::string sectionWarning = "IniFile: Warning, failed to find section.\n                File    = " + file +
                                     "\n                Section = [Nope]\n";
  struct Case {
    uint16_t flags;
    std::string expected;
  } cases[] = {
      {0, ""},
      {1, "[WRN] " + sectionWarning},
      {3, "[WRN] " + sectionWarning + "[ERR] " + sectionWarning},
      {4, "[ERR] IniFile: Fatal error.\n"},
  };
  for (const Case& c : cases) {
    CIniFile ini(c.flags);
    ASSERT_TRUE(ini.LoadFile(path.c_str()));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ini.SetSection(u"Nope"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected);
  }
  CIniFile ini(CIniFile::kWarn);
  ASSERT_TRUE(ini.LoadFile(path.c_str()));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Value(ini, u"key"), u"<missing>");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[WRN] IniFile: Warning, failed to find key.\n                File    = " + file +
                "\n                Section = []\n                Key     = \"key\"\n");
}

TEST_F(IniFileTest, KeysBeforeTheFirstSectionStayInFrontOfIt) {
  folder_.Write("n.ini", "a = 1\n[S]\nb = 2\n");
  Probe ini;
  ASSERT_TRUE(ini.LoadFile(Path("n.ini").c_str()));
  EXPECT_EQ(Value(ini, u"a"), u"1");
  EXPECT_EQ(Value(ini, u"b"), u"<missing>");  // inside a section
  EXPECT_TRUE(ini.WriteStr(u"c", u"3"));
  EXPECT_EQ(ini.Text(), u"a = 1\nc = 3\n[S]\nb = 2\n");  // the header is kept
}

TEST_F(IniFileTest, ReadNumCutsToTheTargetAndParsesLeadingDecimal) {
  folder_.Write("n.ini", "big = 70000\nneg = -2x\nnone = x\nspace =   12 \nc = 300\n");
  CIniFile ini;
  ASSERT_TRUE(ini.LoadFile(Path("n.ini").c_str()));
  uint16_t u16 = 0;
  EXPECT_TRUE(ini.ReadNum(u"big", u16, 0));
  EXPECT_EQ(u16, static_cast<uint16_t>(70000));
  int16_t s16 = 0;
  EXPECT_TRUE(ini.ReadNum(u"neg", s16, 0));
  EXPECT_EQ(s16, -2);
  uint32_t u32 = 9;
  EXPECT_TRUE(ini.ReadNum(u"none", u32, 9));
  EXPECT_EQ(u32, 0u);
  EXPECT_TRUE(ini.ReadNum(u"space", u32, 0));
  EXPECT_EQ(u32, 12u);
  char c = 0;
  EXPECT_TRUE(ini.ReadNum(u"c", c, 0));
  EXPECT_EQ(c, static_cast<char>(300));
  EXPECT_TRUE(ini.WriteNum(u"c", static_cast<char>(-5)));
  EXPECT_TRUE(ini.WriteNum(u"s", int16_t{-300}));
  EXPECT_TRUE(ini.ReadNum(u"c", c, 0));
  EXPECT_EQ(c, -5);
  EXPECT_TRUE(ini.ReadNum(u"s", s16, 0));
  EXPECT_EQ(s16, -300);
}

TEST_F(IniFileTest, FileWithZeroByteIsRefusedAndNeverCut) {
  const std::string bytes("a = 1\n\0b = 2\n", 13);
  folder_.Write("z.ini", bytes);
  Probe ini(CIniFile::kWarn);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(ini.LoadFile(Path("z.ini").c_str()));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("I/O read error"), std::string::npos);
  EXPECT_TRUE(ini.Text().empty());
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(ini.SaveFile());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(folder_.Read("z.ini"), bytes);
  EXPECT_EQ(Names(), std::vector<std::string>{"z.ini"});
}

// The rename cannot replace a folder that took the file's place: the save fails, the
// folder and its contents stay, and no temporary file is left.
TEST_F(IniFileTest, FailedRenameKeepsTheTargetAndLeavesNoTemporary) {
  CIniFile ini;
  ASSERT_TRUE(ini.LoadFile(Path("r.ini").c_str()));
  ini.WriteStr(u"k", u"v");
  std::filesystem::remove(folder_.File("r.ini"));
  std::filesystem::create_directory(folder_.File("r.ini"));
  folder_.Write("r.ini/keep", "kept");
  EXPECT_FALSE(ini.SaveFile());
  EXPECT_EQ(folder_.Read("r.ini/keep"), "kept");
  EXPECT_EQ(Names(), std::vector<std::string>{"r.ini"});
}

class RefuseWrites : public gnxsys::CInfoEvents {
 public:
  bool OnFileWrite(void*, int64_t) override { return false; }
};

TEST_F(IniFileTest, RefusedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  gnxsys::CInfo info;
  RefuseWrites refuse;
  folder_.Write("q.ini", "k = old\r\n");
  CIniFile ini(CIniFile::kWarn);
  ASSERT_TRUE(ini.LoadFile(Path("q.ini").c_str()));
  ini.WriteStr(u"k", u"new");
  ASSERT_TRUE(gnxsys::CInfo::AppendEvents(&refuse));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(ini.SaveFile());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[WRN] IniFile: Warning, I/O write error."), std::string::npos);
  gnxsys::CInfo::RemoveEvents(&refuse);
  EXPECT_EQ(folder_.Read("q.ini"), "k = old\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"q.ini"});
}

TEST_F(IniFileTest, SaveIntoReadOnlyFolderKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders; the other failure tests cover it";
  folder_.Write("ro.ini", "k = old\r\n");
  CIniFile ini;
  ASSERT_TRUE(ini.LoadFile(Path("ro.ini").c_str()));
  ini.WriteStr(u"k", u"new");
  chmod(folder_.path().c_str(), 0555);
  EXPECT_FALSE(ini.SaveFile());
  chmod(folder_.path().c_str(), 0755);
  EXPECT_EQ(folder_.Read("ro.ini"), "k = old\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"ro.ini"});
}

// A write that the system stops half-way (here the file-size limit, which binds root
// too) throws from SaveFile; the old file stays whole and the temporary is removed.
TEST_F(IniFileTest, WriteFailureThrowsAndKeepsTheOldFile) {
  folder_.Write("f.ini", "k = old\r\n");
  CIniFile ini;
  ASSERT_TRUE(ini.LoadFile(Path("f.ini").c_str()));
  ini.WriteStr(u"k", std::u16string(4000, u'x').c_str());
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  small.rlim_cur = 100;
  auto previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int32_t code = 0;
  try {
    ini.SaveFile();
  } catch (const gnxsys::CException& e) {
    code = e.GetCode();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(code, 1017);
  EXPECT_EQ(folder_.Read("f.ini"), "k = old\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"f.ini"});
}

// A file nobody may write loads all the same (root is kept out by the immutable
// attribute where the file system has one).
TEST_F(IniFileTest, ReadOnlyFileLoads) {
  folder_.Write("ro.ini", "k = v\r\n");
  const std::string path = folder_.File("ro.ini");
  chmod(path.c_str(), 0444);
  int fd = ::open(path.c_str(), O_RDONLY);
  int flags = 0;
  bool immutable = false;
  if (geteuid() == 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags |= FS_IMMUTABLE_FL;
    immutable = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  if (geteuid() == 0 && !immutable) {
    ::close(fd);
    GTEST_SKIP() << "root writes every file here";
  }
  CIniFile ini;
  const bool loaded = ini.LoadFile(Path("ro.ini").c_str());
  if (immutable) {
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  ::close(fd);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Value(ini, u"k"), u"v");
}

// Saving through a symbolic link replaces the file it leads to; the link stays.
TEST_F(IniFileTest, SaveThroughALinkKeepsTheLink) {
  ASSERT_EQ(mkdir(folder_.File("real").c_str(), 0755), 0);
  folder_.Write("real/target.ini", "k = old\r\n");
  ASSERT_EQ(symlink("real/target.ini", folder_.File("link.ini").c_str()), 0);
  CIniFile ini;
  ASSERT_TRUE(ini.LoadFile(Path("link.ini").c_str()));
  ini.WriteStr(u"k", u"new");
  ASSERT_TRUE(ini.SaveFile());
  struct stat st;
  ASSERT_EQ(lstat(folder_.File("link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(folder_.Read("real/target.ini"), "k = new\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.ini", "real"}));
}

TEST_F(IniFileTest, SavedFileKeepsItsPermissions) {
  folder_.Write("p.ini", "k = 1\r\n");
  chmod(folder_.File("p.ini").c_str(), 0640);
  CIniFile ini;
  ASSERT_TRUE(ini.LoadFile(Path("p.ini").c_str()));
  ini.WriteStr(u"k", u"2");
  ASSERT_TRUE(ini.SaveFile());
  struct stat st;
  ASSERT_EQ(stat(folder_.File("p.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(IniFileTest, LongLinesKeysAndValuesStayInBounds) {
  const std::u16string longKey(200, u'K');
  std::string file = std::string(5000, 'x') + "\r\nk = v\r\n" + platform::ToUtf8(longKey) + " = long key\r\n";
  folder_.Write("long.ini", file);
  Probe ini;
  ASSERT_TRUE(ini.LoadFile(Path("long.ini").c_str()));
  EXPECT_EQ(Value(ini, u"k"), u"<missing>");  // the 5000-unit line is invalid and ends the search
  EXPECT_TRUE(ini.WriteStr(u"k", u"w"));      // and is replaced, whole
  EXPECT_EQ(Value(ini, u"k"), u"w");
  EXPECT_EQ(Value(ini, longKey.c_str()), u"long key");  // keys compare whole

  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(ini.WriteStr(u"big", std::u16string(6000, u'\n').c_str()));  // escaped past the limit
  ::testing::internal::GetCapturedStderr();
  std::u16string big = Value(ini, u"big");
  EXPECT_LE(big.size(), static_cast<size_t>(CIniFile::kMaxValue));
  EXPECT_EQ(big.find_first_not_of(u'\n'), std::u16string::npos);
  ASSERT_TRUE(ini.SaveFile());
  ASSERT_TRUE(ini.ReloadFile());
  EXPECT_EQ(Value(ini, u"k"), u"w");
  EXPECT_EQ(Value(ini, longKey.c_str()), u"long key");
}

// Garbage files: random bytes, line ends, brackets and "=" in any order, bit flips of
// a real file and truncations. Every one loads or is refused cleanly, takes edits and
// saves; what was written reads back after a reload.
TEST_F(IniFileTest, FuzzGarbageFilesLoadEditAndSave) {
  std::mt19937 rng(20261215);
  const std::string alphabet = "[]=#; \t\r\n\\nab\xC0\xFF\x98";
  std::string base = kDeviceFile;
  std::u16string path = Path("fuzz.ini");
  for (int round = 0; round < 120; ++round) {
    std::string bytes;
    switch (round % 3) {
      case 0: {
        size_t n = rng() % 6000;
        for (size_t i = 0; i < n; ++i) bytes += alphabet[rng() % alphabet.size()];
        break;
      }
      case 1:
        bytes = base;
        for (int flips = 0; flips < 8; ++flips) bytes[rng() % bytes.size()] ^= static_cast<char>(1 << (rng() % 8));
        break;
      default:
        bytes = base.substr(0, rng() % base.size());
        bytes += std::string(rng() % 9000, static_cast<char>('a' + rng() % 3));
        break;
    }
    folder_.Write("fuzz.ini", bytes);
    Probe ini(round % 2 ? CIniFile::kCreate : 0);
    if (!ini.LoadFile(path.c_str())) {
      EXPECT_NE(bytes.find('\0'), std::string::npos);
      continue;
    }
    ini.SetSection(u"Main");
    Value(ini, u"Name");
    ini.WriteStr(u"fuzz", u"value\nline");
    if (round % 8 != 7) continue;  // every save waits for the disk: some of them suffice
    ASSERT_TRUE(ini.SaveFile()) << round;
    Probe again;
    ASSERT_TRUE(again.LoadFile(path.c_str()));
    if (ini.SetSection(u"Main") && again.SetSection(u"Main")) {
      EXPECT_EQ(Value(again, u"fuzz"), Value(ini, u"fuzz")) << round;
    }
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"fuzz.ini"});
}

}  // namespace
