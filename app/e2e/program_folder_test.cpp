// The program's folder when nothing names it: a folder of links to the build's program
// and libraries, the program started through its link there without GNX_PROGRAM_DIR,
// is a program folder of its own. It opens the town beside the link and keeps its
// system database, settings, lock and socket there; the build's folder gets none of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

#include "program_harness.h"

using namespace gnx_e2e;

namespace {

class LinkedProgramTest : public ProgramTest {
 protected:
  // Starts the program by the link in the folder, from the folder's parent, with nothing
  // naming its folder.
  pid_t StartByLink(const std::string& script) {
    const std::string path = m_Folder + "/linked-script.txt";
    std::ofstream(path) << script;
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(m_Temp->path().c_str()) != 0) _exit(126);
      unsetenv("GNX_PROGRAM_DIR");
      setenv("GNX_TEST_SCRIPT", path.c_str(), 1);
      setenv("GNX_DISPLAY_BACKEND", "headless", 1);
      unsetenv("DISPLAY");
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      execl("Program/QuorlanPDA", "QuorlanPDA", static_cast<char*>(nullptr));
      _exit(127);
    }
    m_Started.push_back(pid);
    return pid;
  }
};

TEST_F(LinkedProgramTest, AProgramStartedByALinkKeepsItsStateInTheLinksFolder) {
  struct stat link {};
  ASSERT_EQ(lstat((m_Folder + "/QuorlanPDA").c_str(), &link), 0);
  ASSERT_TRUE(S_ISLNK(link.st_mode)) << "the layout links the program";
  const std::string bin = GNX_PROGRAM_BIN;
  const std::string shot = m_Folder + "/linked.png";
  const pid_t pid = StartByLink("wait_idle\nshot " + shot + "\n");
  ASSERT_TRUE(WaitFor(shot, 90)) << "no picture";
  // The town made beside the link, opened with the system database there.
  CheckTown(shot);
  for (const char* state : {".quorlanpda.lock", ".quorlanpda.sock", "setting"})
    EXPECT_TRUE(Exists(m_Folder + "/" + state)) << state;
  for (const char* state : {".quorlanpda.lock", ".quorlanpda.sock", "setting", "gnxkernel.gnx", "gpstraces"})
    EXPECT_FALSE(Exists(bin + "/" + state)) << "in the build's folder: " << state;
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
}

// The texts a person reads when a start is refused, in the desktop's language: which
// file is at fault and what to do. Each case names the language its own way (the
// locale, or platform.ini's language over another locale).
struct TRefusalWords {
  const char* name;
  const char* variable;  // the locale variable set, or none
  const char* locale;
  const char* setting;  // platform.ini's language line, or none
  // The program's first sentence for the emptied map (the file's path follows the
  // first part) and the builder's for a resource database of another folder.
  const char* emptied[2];
  const char* foreign[2];
  const char* advice;  // the advice for a database of the folder, to its folder
  const char* logged;  // where the kernel's reason is
};

void PrintTo(const TRefusalWords& c, std::ostream* os) { *os << c.name; }

const TRefusalWords kRefusalWords[] = {
    {"Russian",
     "LANG",
     "ru_RU.UTF-8",
     "",
     {"Программа не запускается: база данных ", " пуста, хотя записана в системной базе данных. "},
     {"Город не построен: база данных ", " создана рядом с другой системной базой данных. "},
     "Базы данных одной папки программы (gnxkernel.gnx, Resource.gnx и базы данных карт, созданные рядом с ней) "
     "принадлежат друг другу и не копируются в другую папку. Верните на место собственную копию этого файла или, "
     "чтобы начать заново, уберите из папки ",
     "Причина, названная ядром, записана в "},
    {"Ukrainian",
     "LC_ALL",
     "uk_UA.UTF-8",
     "",
     {"Програма не запускається: база даних ", " порожня, хоча її записано в системній базі даних. "},
     {"Місто не побудовано: базу даних ", " створено поруч з іншою системною базою даних. "},
     "Бази даних однієї теки програми (gnxkernel.gnx, Resource.gnx і бази даних карт, створені поруч із нею) "
     "належать одна одній і не копіюються до іншої теки. Поверніть на місце власну копію цього файлу або, щоб "
     "почати наново, приберіть із теки ",
     "Причину, названу ядром, записано в "},
    {"EnglishOverARussianLocale",
     "LANG",
     "ru_RU.UTF-8",
     "language = en\n",
     {"The program does not start: the database ", " holds nothing, though the system database lists it. "},
     {"The town is not made: the database ", " was made beside another system database. "},
     "The databases of one program folder (gnxkernel.gnx, Resource.gnx and the map databases made beside it) "
     "belong together and are never copied into another folder. Put back this folder's own copy of the file or, "
     "to begin anew, move gnxkernel.gnx, Resource.gnx and the map databases out of ",
     "The kernel's reason is in "},
};

class RefusalWordsTest : public ProgramTest, public ::testing::WithParamInterface<TRefusalWords> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const TRefusalWords& c = GetParam();
    std::ofstream(m_Folder + "/platform.ini") << c.setting;
    m_Unset = {"LANG", "LC_ALL", "LC_MESSAGES", "GNX_LANGUAGE"};
    m_Environment.emplace_back(c.variable, c.locale);
  }
  // The builder in folder with the case's desktop; its exit code, its stderr in said.
  int Builder(const std::string& folder, std::string& said) {
    const TRefusalWords& c = GetParam();
    const std::string errors = m_Temp->path() + "/builder.err";
    const std::string command = std::string("env -u LANG -u LC_ALL -u LC_MESSAGES -u GNX_LANGUAGE ") + c.variable +
                                "=" + c.locale + " '" + GNX_DEMOMAP_TOOL + "' --grid '" + folder + "' 2>'" + errors +
                                "'";
    const int status = std::system(command.c_str());
    said = ReadText(errors);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// The town's map emptied, as a map lost beside the system database that lists it: the
// start is refused, and stderr says which file holds nothing and what to do; the
// kernel's own reason is in the debug log.
TEST_P(RefusalWordsTest, ARefusedStartSaysWhichFileAndWhatToDo) {
  const TRefusalWords& c = GetParam();
  const std::string map = m_Folder + "/DemoTown.gnx", errors = m_Folder + "/program.err";
  { std::ofstream(map, std::ios::trunc); }
  const pid_t pid = Start("wait_idle\n", "", errors);
  ASSERT_EQ(Exit(pid, 90), 1) << ReadText(errors);
  const std::string said = ReadText(errors);
  const std::string folder = m_Folder + "/";
  EXPECT_NE(said.find("QuorlanPDA: " + std::string(c.emptied[0]) + map + c.emptied[1] + c.advice + folder),
            std::string::npos)
      << said;
  EXPECT_NE(said.find(std::string(c.logged) + folder + "debug.log."), std::string::npos) << said;
  EXPECT_NE(ReadText(m_Folder + "/debug.log").find("QuorlanPDA: the kernel refused the start (4095): "),
            std::string::npos);
}

// A Resource.gnx copied from another program folder into a fresh one: the builder
// refuses with the file and what to do, and leaves the folder as it was (no system
// database, no map); moved away as the text says, the next build makes the town.
TEST_P(RefusalWordsTest, TheBuilderSaysWhichFileIsAnotherFoldersAndLeavesTheFolderAsItWas) {
  const TRefusalWords& c = GetParam();
  const std::string other = m_Temp->path() + "/Other";
  ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
  std::string error;
  ASSERT_TRUE(gnx::testing::LayOutProgramFolder(other, GNX_PROGRAM_BIN, {}, error)) << error;
  std::ofstream(other + "/platform.ini") << c.setting;
  const std::string copied = ReadText(m_Folder + "/Resource.gnx");
  { std::ofstream(other + "/Resource.gnx", std::ios::binary) << copied; }
  std::string said;
  ASSERT_EQ(Builder(other, said), 1) << said;
  const std::string file = other + "/Resource.gnx";
  EXPECT_EQ(said.find("demomap: " + std::string(c.foreign[0]) + file + c.foreign[1] + c.advice + other + "/"), 0u)
      << said;
  EXPECT_FALSE(Exists(other + "/gnxkernel.gnx"));
  EXPECT_FALSE(Exists(other + "/DemoTown.gnx"));
  EXPECT_TRUE(ReadText(file) == copied);
  ASSERT_EQ(rename(file.c_str(), (m_Temp->path() + "/Resource.gnx").c_str()), 0);
  EXPECT_EQ(Builder(other, said), 0) << said;
  EXPECT_TRUE(Exists(other + "/DemoTown.gnx"));
}

INSTANTIATE_TEST_SUITE_P(Languages, RefusalWordsTest, ::testing::ValuesIn(kRefusalWords),
                         [](const ::testing::TestParamInfo<TRefusalWords>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
