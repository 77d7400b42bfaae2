/*
 * Runs CFile, CFileSearch and the folder, module and process helpers against the real system. The
 * cases built on FileTest work in a temporary folder whose helper writes and reads the bytes
 * directly, so what CFile did is seen by a second route. Failures come in two forms: a false
 * result is checked in place, while a CException goes through Thrown, which turns it into a code
 * and a text to compare. The write counter is reached through static calls and shared by the whole
 * process, so its case compares differences and not totals.
 */
#include "gnxsys/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gnxsys/exception.h"
#include "gnxsys/file_search.h"
#include "gnxsys/folders.h"
#include "gnxsys/info.h"
#include "gnxsys/process.h"
#include "platform/modules.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace {

using gnxsys::CException;
using gnxsys::CFile;
using gnxsys::CFileSearch;

// gtest builds a new fixture object for each case, so the cases share no folder and may reuse
// names such as "a.bin".
class FileTest : public ::testing::Test {
 protected:
  // The result is a temporary: Path("x").c_str() holds until the end of the full expression, which
  // is enough for a call argument. Keep the string in a variable when the pointer is needed
  // longer.
  std::u16string Path(const std::string& name) { return platform::FromUtf8(folder_.File(name)); }
  platform::testing::TempFolder folder_;
};

// Runs f and returns the code and text of the CException it throws (0 when none).
template <class F>
std::pair<int32_t, std::u16string> Thrown(F f) {
  // Only CException is turned into a result; another exception leaves Thrown and fails the case in
  // gtest. Code 0 stands for "nothing thrown", so the codes tested must not be 0.
  try {
    f();
  } catch (const CException& e) {
    return {e.GetCode(), e.GetText()};
  }
  return {0, u""};
}

// One object goes through all the steps, so each Connect also shows that the state left by the
// step before does not disturb it.
TEST_F(FileTest, ConnectCreatesOpensAndEmpties) {
  std::u16string path = Path("a.bin");
  CFile file;
  ASSERT_TRUE(file.Connect(path.c_str(), true, false, 8, 3));  // missing: created empty
  EXPECT_TRUE(file.IsConnected());
  EXPECT_EQ(file.GetSize(), 0);
  file.Disconnect();
  EXPECT_FALSE(file.IsConnected());

  folder_.Write("a.bin", "hello");
  ASSERT_TRUE(file.Connect(path.c_str(), true, false, 10, 3));  // existing: kept
  EXPECT_EQ(file.GetSize(), 5);
  // The object is still connected here: a second Connect needs no Disconnect in between.
  ASSERT_TRUE(file.Connect(path.c_str(), true, true, 10, 3));  // create: emptied
  EXPECT_EQ(file.GetSize(), 0);
  file.Disconnect();

  // Null, an empty name, a folder and a path whose parent folders are missing all give false
  // without throwing. Connect makes a missing file, but not the folders above it.
  EXPECT_FALSE(file.Connect(nullptr, true, false, 10, 3));
  EXPECT_FALSE(file.Connect(u"", true, false, 10, 3));
  EXPECT_FALSE(file.Connect(platform::FromUtf8(folder_.path()).c_str(), true, false, 8, 3));  // a folder
  EXPECT_FALSE(file.Connect(Path("no/such/file").c_str(), true, false, 10, 3));
  EXPECT_FALSE(file.IsConnected());
}

// A name that IsExist finds in another case opens that file, never a second one;
// the exact name is taken first.
TEST_F(FileTest, ConnectFindsTheFileWhoseNameDiffersInCase) {
  // The two spellings of "twice.ini" are separate files only on a file system that tells case
  // apart, which this case needs.
  folder_.Write("GnxKernel.gnx", "stored");
  folder_.Write("twice.ini", "lower");
  folder_.Write("TWICE.ini", "upper");
  struct Case {
    const char* asked;
    const char* content;  // of the file opened
  } cases[] = {{"gnxkernel.GNX", "stored"}, {"twice.ini", "lower"}, {"TWICE.ini", "upper"}};
  for (const Case& c : cases) {
    EXPECT_TRUE(CFile::IsExist(Path(c.asked).c_str())) << c.asked;
    CFile file;
    ASSERT_TRUE(file.Connect(Path(c.asked).c_str(), true, false, 8, 3)) << c.asked;
    // Sized from GetSize, so Read asks for exactly what is there; asking for one byte more would
    // come up short and return false.
    std::string bytes(size_t(file.GetSize()), '\0');
    ASSERT_TRUE(file.Read(bytes.data(), int64_t(bytes.size())));
    EXPECT_EQ(bytes, c.content) << c.asked;
  }
  CFile file;
  ASSERT_TRUE(file.Connect(Path("GNXKERNEL.gnx").c_str(), true, true, 10, 3));  // create empties that file
  file.Disconnect();
  EXPECT_EQ(folder_.Read("GnxKernel.gnx"), "");
  EXPECT_FALSE(std::filesystem::exists(folder_.File("GNXKERNEL.gnx")));
  ASSERT_TRUE(file.Connect(Path("new.Bin").c_str(), true, false, 10, 3));  // a new name as written
  file.Disconnect();
  EXPECT_TRUE(std::filesystem::exists(folder_.File("new.Bin")));
}

// Follows the file position through the calls: each step starts where the one before left it, so
// their order matters.
TEST_F(FileTest, ReadWriteSeekAndSetEof) {
  CFile file;
  ASSERT_TRUE(file.Connect(Path("d.bin").c_str(), true, true, 10, 3));
  std::vector<unsigned char> data(200000);
  // The pattern repeats every 256 bytes, so data lost or shifted by less than that shows in the
  // comparison. The last byte is 199999 * 7 cut to 8 bits, 185, which differs from the 0 that byte
  // starts with.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
  ASSERT_TRUE(file.Write(data.data(), static_cast<int64_t>(data.size())));
  EXPECT_EQ(file.GetSize(), 200000);
  EXPECT_EQ(file.GetPosition(), 200000);
  // An empty write is refused and changes nothing, whereas an empty read below succeeds even with
  // a null buffer.
  EXPECT_FALSE(file.Write(data.data(), 0));
  EXPECT_EQ(file.GetSize(), 200000);

  file.Seek(0, CFile::kBegin);
  std::vector<unsigned char> back(data.size());
  ASSERT_TRUE(file.Read(back.data(), static_cast<int64_t>(back.size())));
  EXPECT_EQ(back, data);
  EXPECT_TRUE(file.Read(nullptr, 0));
  unsigned char byte = 0;
  EXPECT_FALSE(file.Read(&byte, 1));  // at the end: short

  // The short read left the position at 200000, so one back is 199999.
  file.Seek(-1, CFile::kCurrent);
  EXPECT_EQ(file.GetPosition(), 199999);
  ASSERT_TRUE(file.Read(&byte, 1));
  EXPECT_EQ(byte, data.back());
  file.Seek(-10, CFile::kEnd);
  EXPECT_EQ(file.GetPosition(), 199990);
  file.Seek(5, 9);  // an unknown start counts from the beginning
  EXPECT_EQ(file.GetPosition(), 5);

  // Offsets past 4 GiB are kept whole (the file stays sparse).
  const int64_t far = (int64_t{1} << 32) + 3;
  // An offset cut to 32 bits would land on 3. Seeking alone does not lengthen the file; a write
  // out there would.
  file.Seek(far, CFile::kBegin);
  EXPECT_EQ(file.GetPosition(), far);

  // SetEOF cuts at the current position, so the Seek decides the new size: 200000 bytes become 3 *
  // 65536 = 196608.
  file.Seek(3 * 65536, CFile::kBegin);
  file.SetEOF();
  EXPECT_EQ(file.GetSize(), 196608);
  EXPECT_EQ(Thrown([&] { file.Seek(-1, CFile::kBegin); }).first, 1016);
}

// The object was never connected. The calls in the table throw, while Read just returns false and
// Disconnect does nothing.
TEST_F(FileTest, ClosedFileThrowsTheListedCodes) {
  CFile file;
  // std::function gives the lambdas one common type, so they fit in an array; the values they
  // compute are dropped. GetPosition is expected to fail with the text of Seek, not one of its
  // own.
  struct Case {
    std::function<void()> call;
    int32_t code;
    std::u16string text;
  } cases[] = {
      {[&] { file.GetSize(); }, 1016, u"File was not connected"},
      {[&] { file.GetPosition(); }, 1016, u"system.gnx.CSysFile.Seek"},
      {[&] { file.Seek(0, 0); }, 1016, u"system.gnx.CSysFile.Seek"},
      {[&] { file.SetEOF(); }, 1016, u"system.gnx.CSysFile.SetEOF"},
      {[&] { file.Write("x", 1); }, 1017, u"system.gnx.CSysFile.Write"},
  };
  for (const Case& c : cases) {
    auto [code, text] = Thrown(c.call);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(text, c.text);
  }
  char byte;
  EXPECT_FALSE(file.Read(&byte, 1));
  EXPECT_EQ(Thrown([&] { file.Disconnect(); }).first, 0);
}

// Records the writes it is asked about and allows or refuses them.
class WriteObserver : public gnxsys::CInfoEvents {
 public:
  explicit WriteObserver(bool allow) : allow_(allow) {}
  bool OnFileWrite(void*, int64_t size) override {
    // Noted before the answer, so a refused write is recorded too.
    sizes.push_back(size);
    return allow_;
  }
  std::vector<int64_t> sizes;

 private:
  bool allow_;
};

TEST_F(FileTest, WritesAreCountedAndObserversMayRefuse) {
  gnxsys::CInfo info;
  WriteObserver allowing(true), refusing(false);
  ASSERT_TRUE(gnxsys::CInfo::AppendEvents(&allowing));
  CFile file;
  ASSERT_TRUE(file.Connect(Path("w.bin").c_str(), true, true, 10, 3));
  std::vector<char> data(200000, 'x');
  // Earlier cases in the same process have written as well, so only the growth from here on is
  // meaningful.
  const int64_t before = CFile::GetWriteSize();
  ASSERT_TRUE(file.Write(data.data(), 200000));
  EXPECT_EQ(CFile::GetWriteSize() - before, 200000);
  EXPECT_EQ(allowing.sizes, std::vector<int64_t>{200000});  // one question for the whole write
  EXPECT_FALSE(file.Write(data.data(), 0));                 // nothing asked, nothing counted
  EXPECT_EQ(allowing.sizes.size(), 1u);
  // Reads are not counted: this stays 0 although other cases read files in the same process.
  EXPECT_EQ(CFile::GetReadSize(), 0);

  // Both observers are now registered, and one refusal is enough to stop the write although the
  // other allows it. Refusal gives false, not an exception.
  ASSERT_TRUE(gnxsys::CInfo::AppendEvents(&refusing));
  EXPECT_FALSE(file.Write(data.data(), 10));
  EXPECT_EQ(file.GetSize(), 200000);  // nothing written
  EXPECT_EQ(CFile::GetWriteSize() - before, 200000);
  // The observers are locals registered by address, so they must be taken out before they go out
  // of scope.
  gnxsys::CInfo::RemoveEvents(&refusing);
  gnxsys::CInfo::RemoveEvents(&allowing);
}

TEST_F(FileTest, WriteThatCannotCompleteThrows1017) {
  CFile file;
  // Linux lets /dev/full be opened but fails each write to it with "no space left". Such a system
  // failure throws, unlike a refusal by an observer.
  ASSERT_TRUE(file.Connect(u"/dev/full", true, false, 2, 3));
  EXPECT_EQ(Thrown([&] { file.Write("abc", 3); }).first, 1017);
}

// The steps build on each other: "a" moves to "c", "c" is copied over "b", then back to "a", which
// is deleted last.
TEST_F(FileTest, RenameNeverReplacesCopyAndDelete) {
  folder_.Write("a", "A");
  folder_.Write("b", "B");
  std::u16string a = Path("a"), b = Path("b"), c = Path("c");
  EXPECT_FALSE(CFile::Rename(a.c_str(), b.c_str()));
  EXPECT_EQ(folder_.Read("b"), "B");
  EXPECT_TRUE(CFile::Rename(a.c_str(), c.c_str()));
  EXPECT_FALSE(CFile::IsExist(a.c_str()));
  EXPECT_FALSE(CFile::Rename(nullptr, c.c_str()));

  // The last argument allows replacing an existing target: with false "b" keeps "B", with true it
  // takes the "A" that came from "c".
  EXPECT_FALSE(CFile::Copy(c.c_str(), b.c_str(), false));
  EXPECT_EQ(folder_.Read("b"), "B");
  EXPECT_TRUE(CFile::Copy(c.c_str(), b.c_str(), true));
  EXPECT_EQ(folder_.Read("b"), "A");
  EXPECT_TRUE(CFile::Copy(c.c_str(), a.c_str(), false));
  EXPECT_EQ(folder_.Read("a"), "A");
  // A missing source must not leave an empty target behind, even when replacing is allowed.
  EXPECT_FALSE(CFile::Copy(Path("none").c_str(), Path("d").c_str(), true));
  EXPECT_FALSE(CFile::IsExist(Path("d").c_str()));

  EXPECT_TRUE(CFile::Delete(a.c_str()));
  EXPECT_FALSE(CFile::Delete(a.c_str()));
  EXPECT_FALSE(CFile::Delete(platform::FromUtf8(folder_.path()).c_str()));
}

// Five files and one folder make six entries; "." and ".." are not reported, or the count for "*"
// would be higher.
TEST_F(FileTest, SearchMatchesMasksWithoutCaseAndReportsNamesAsStored) {
  for (const char* name : {"Kernel.DLL", "forms.dll", "app.exe", "readme", "x.dllx"}) folder_.Write(name, "");
  ASSERT_TRUE(gnxsys::_CreateDirectory(Path("Sub.dll").c_str()));
  EXPECT_FALSE(gnxsys::_CreateDirectory(Path("Sub.dll").c_str()));  // exists

  std::u16string mask = Path("*.dll");
  CFileSearch search;
  char16_t name[64];
  bool isFolder = false;
  std::set<std::u16string> files, folders;
  // The length passed leaves out the terminator, so 63 goes with a buffer of 64.
  for (bool more = search.FindFirst(mask.c_str(), name, 63, isFolder); more; more = search.FindNext(name, 63, isFolder))
    (isFolder ? folders : files).insert(name);
  EXPECT_EQ(files, (std::set<std::u16string>{u"Kernel.DLL", u"forms.dll"}));
  EXPECT_EQ(folders, (std::set<std::u16string>{u"Sub.dll"}));
  // Once the search has run out, the buffer is not needed: null and 0 still give false.
  EXPECT_FALSE(search.FindNext(nullptr, 0, isFolder));

  struct Case {
    const char* mask;
    // "*.*" also takes "readme", which has no dot. "*.dl?" takes Kernel.DLL, forms.dll and the
    // folder Sub.dll, but not x.dllx, since "?" stands for one character and the whole name must
    // match.
    int matches;
  } cases[] = {{"*", 6}, {"*.*", 6}, {"?pp.EXE", 1}, {"READ*", 1}, {"*.dl?", 3}, {"nothing*", 0}, {"kernel.dll", 1}};
  for (const Case& c : cases) {
    int n = 0;
    std::u16string m = Path(c.mask);
    for (bool more = search.FindFirst(m.c_str(), name, 63); more; more = search.FindNext(name, 63)) ++n;
    EXPECT_EQ(n, c.matches) << c.mask;
  }

  // The name is cut to max units and terminated.
  ASSERT_TRUE(search.FindFirst(Path("Kernel.DLL").c_str(), name, 3));
  EXPECT_EQ(std::u16string(name), u"Ker");

  // IsExist accepts folders and masks as well as plain file names.
  EXPECT_TRUE(CFile::IsExist(platform::FromUtf8(folder_.path()).c_str()));
  EXPECT_TRUE(CFile::IsExist(Path("Sub.dll").c_str()));
  EXPECT_TRUE(CFile::IsExist(Path("*.exe").c_str()));
  EXPECT_FALSE(CFile::IsExist(u""));
  EXPECT_FALSE(CFile::IsExist(nullptr));
  EXPECT_FALSE(CFile::IsExist(Path("missing/x").c_str()));

  EXPECT_TRUE(gnxsys::_RemoveDirectory(Path("Sub.dll").c_str()));
  EXPECT_FALSE(CFile::IsExist(Path("Sub.dll").c_str()));
}

// Here the size includes the terminator, unlike in FindFirst: 8 units hold 7 characters, and 7 is
// returned. The name comes back as given, with no folder added.
TEST(FileSearch, SearchFilePathCopiesBoundedAndTerminated) {
  char16_t result[8];
  EXPECT_EQ(CFileSearch::SearchFilePath(const_cast<char16_t*>(u"abc"), 8, result), 3u);
  EXPECT_EQ(std::u16string(result), u"abc");
  EXPECT_EQ(CFileSearch::SearchFilePath(const_cast<char16_t*>(u"abcdefghij"), 8, result), 7u);
  EXPECT_EQ(std::u16string(result), u"abcdefg");
}

TEST(Folders, ModuleZeroIsTheRunningProgram) {
  char16_t buffer[4096];
  uint32_t n = gnxsys::_GetModuleFileName(0, buffer, 4096);
  ASSERT_GT(n, 0u);
  char expected[4096];
  // readlink does not terminate its result, so the text is built from the returned length.
  ssize_t len = readlink("/proc/self/exe", expected, sizeof expected - 1);
  ASSERT_GT(len, 0);
  EXPECT_EQ(platform::ToUtf8(buffer), std::string(expected, static_cast<size_t>(len)));
  EXPECT_EQ(n, platform::Utf16Length(buffer));
  char16_t again[4096];
  // Zero and the program's own module handle must name the same file.
  EXPECT_EQ(gnxsys::_GetModuleFileName(platform::ProgramModule(), again, 4096), n);
  EXPECT_EQ(gnxsys::_GetModuleFileName(0, buffer, 4), 3u);  // cut and terminated
  EXPECT_EQ(platform::Utf16Length(buffer), 3u);
}

TEST(Process, HostName) {
  char name[256];
  ASSERT_EQ(gnxsys::GetCurrentHostName(name, sizeof name), 0);
  char expected[256];
  gethostname(expected, sizeof expected);
  EXPECT_STREQ(name, expected);
  // A buffer without room even for the terminator is an error, reported by a non-zero result.
  EXPECT_NE(gnxsys::GetCurrentHostName(name, 0), 0);
}

TEST(Process, TerminateEndsAtOnceWithCodeZero) {
  // EXPECT_EXIT runs the call in a child process, so the test program survives it. The empty
  // pattern accepts whatever the child prints.
  EXPECT_EXIT(gnxsys::_TerminateProcess(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
