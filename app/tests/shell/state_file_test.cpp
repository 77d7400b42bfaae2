// Tool state files in a program folder whose path has capitals, through the kernel
// connection the program makes: golden bytes and the damaged-file rules.
#include <string>

#include "gnx/stream.h"
#include "platform/utf16.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// Read and Write pass a payload through a stream to the application object, always under the state
// name "Tool", while File names the same state on disk. A test can therefore write by one way and
// check by the other: raw bytes in and a state out, or the reverse.
class StateFileTest : public ShellKernelTest {
 protected:
  // Reads the state "Tool" and gives its payload; ok says whether the read succeeded.
  std::string Read(bool& ok) {
    gnx::CPtr<gnx::CStream> stream(new gnx::CStream);
    ok = m_App->ReadStateFile(gnx::CString(u"Tool"), *stream.Get());
    // Copied before Remove, since the buffer belongs to the stream. After a failed read the length
    // is 0, so nothing left in the buffer reaches the test.
    std::string payload(static_cast<const char*>(stream->GetBuffer()), ok ? stream->GetSize() : 0);
    stream.Remove();
    return payload;
  }
  bool Write(const std::string& payload) {
    gnx::CPtr<gnx::CStream> stream(new gnx::CStream);
    // An empty payload leaves the stream untouched, which is the empty-stream case of the refusal
    // test.
    if (!payload.empty()) stream->Write(payload.data(), static_cast<uint32_t>(payload.size()));
    const bool ok = m_App->WriteStateFile(gnx::CString(u"Tool"), stream.Get());
    stream.Remove();
    return ok;
  }
  std::string File() const { return SettingFile("tool.cnf"); }
};

TEST_F(StateFileTest, TheSettingsFolderIsMadeBesideTheSystemDatabase) {
  EXPECT_TRUE(FileExists(Folder() + "/setting"));
  EXPECT_EQ(platform::ToUtf8(m_App->StateFilePath(gnx::CString(u"QrlMapUtility")).GetBuffer()),
            Folder() + "/setting/qrlmaputility.cnf");
}

TEST_F(StateFileTest, WrittenStateHasItsLengthInFrontAndReadsBack) {
  ASSERT_TRUE(Write("abc"));
  // The stored length counts its own four bytes, low byte first: 4 + 3 = 7. The explicit size is
  // needed because the literal contains zero bytes.
  EXPECT_EQ(ReadFile(File()), std::string("\x07\0\0\0abc", 7));
  bool ok = false;
  EXPECT_EQ(Read(ok), "abc");
  EXPECT_TRUE(ok);
  // A shorter state cuts the file at its end.
  ASSERT_TRUE(Write("z"));
  EXPECT_EQ(ReadFile(File()), std::string("\x05\0\0\0z", 5));
}

TEST_F(StateFileTest, DamagedOrEmptyFilesReadAsNoState) {
  struct Case {
    const char* what;
    std::string bytes;
    bool kept;
  };
  // A file is kept when it is empty or its length equals its size, even with no payload (4 and 4).
  // A mismatch deletes it: 9 against 6 bytes, or 5 against 7.
  const Case cases[] = {
      {"an empty file stays", std::string(), true},
      {"a length of 4 without payload stays", std::string("\x04\0\0\0", 4), true},
      {"a length above the size is deleted", std::string("\x09\0\0\0ab", 6), false},
      {"a length below the size is deleted", std::string("\x05\0\0\0abc", 7), false},
      {"a file shorter than its length field is deleted", std::string("\x02\0", 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(File(), c.bytes);
    // Starts as true, so the read itself has to set it to false.
    bool ok = true;
    Read(ok);
    EXPECT_FALSE(ok);
    bool exists = false;
    const std::string after = ReadFile(File(), &exists);
    EXPECT_EQ(exists, c.kept);
    if (c.kept) {
      EXPECT_EQ(after, c.bytes);
    }
  }
  // A state never written leaves an empty file behind.
  std::remove(File().c_str());
  bool ok = true;
  Read(ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(FileExists(File()));
}

TEST_F(StateFileTest, NothingIsWrittenForAnEmptyStreamOrName) {
  // A valid earlier state, so that a refused write which still touched the file would show.
  WriteFile(File(), std::string("\x05\0\0\0q", 5));
  EXPECT_FALSE(Write(""));
  EXPECT_EQ(ReadFile(File()), std::string("\x05\0\0\0q", 5));
  gnx::CPtr<gnx::CStream> stream(new gnx::CStream);
  // One byte makes the stream acceptable, leaving the empty name as the only reason to refuse.
  stream->WriteU8(1);
  EXPECT_FALSE(m_App->WriteStateFile(gnx::CString(u""), stream.Get()));
  EXPECT_FALSE(m_App->ReadStateFile(gnx::CString(u""), *stream.Get()));
  stream.Remove();
}

TEST_F(StateFileTest, ExitDeletesTheRoutePointsWithNoToolRunning) {
  ASSERT_TRUE(m_App->CreateUnits());
  WriteFile(SettingFile("qrlroutepoints.cnf"), std::string("\x05\0\0\0r", 5));
  EXPECT_TRUE(m_App->PrepareExit());
  EXPECT_FALSE(FileExists(SettingFile("qrlroutepoints.cnf")));
  // The file is already gone here, and a second exit must still succeed.
  EXPECT_TRUE(m_App->PrepareExit());
}

}  // namespace
}  // namespace shelltest
