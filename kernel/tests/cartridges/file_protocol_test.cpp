/*
 * Checks a protocol that reads and writes a file by offset. The file is named through the FileName
 * property, Connect opens it or makes it empty, and Read, Write, Seek and SetEOF work only until
 * Disconnect. The tests compare the protocol's answers with the size that stat reports, so they
 * see what really reached the disk. Further tests cover the stored form, which names can be
 * opened, and the defaults of the base network protocol and request handler.
 */
#include "gnx/file_protocol.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "gnx/net_protocol.h"
#include "gnx/request_handler.h"
#include "gnx/stream.h"
#include "object_fixture.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

// Uses the string's own length, so the comparison covers all its characters and not just those
// before a zero.
std::u16string Text(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

// Gives -1 when stat fails, which keeps a missing file apart from an empty one, whose size is 0.
off_t FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Gives each test a temporary folder and a way to name a file in it.
class FileProtocolTest : public testing::KernelTest {
 protected:
  // A protocol named through its property, as the kernel's users name it.
  void Name(CFileProtocol& p, const std::string& path) {
    CString name(platform::FromUtf8(path).c_str());
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(p.SetProperty(CString(u"FileName"), &name));
  }
  platform::testing::TempFolder m_Folder;
};

TEST_F(FileProtocolTest, FileNameIsTheOnlyProperty) {
  CFileProtocol p;
  EXPECT_EQ(Text(p.GetPropertyName(0)), u"FileName");
  EXPECT_TRUE(p.GetPropertyName(1).IsEmpty());
  EXPECT_FALSE(p.GetPropertyDescription(0).IsEmpty());
  EXPECT_TRUE(p.GetPropertyDescription(1).IsEmpty());
  EXPECT_EQ(p.GetPropertyValue(1), nullptr);

  CString name(u"/data/map.gnx");
  EXPECT_TRUE(p.SetProperty(CString(u"filename"), &name));
  CAnyDomain* value = p.GetProperty(CString(u"FILENAME"));
  // Stops the test before the pointer is used below.
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value, p.GetPropertyValue(0));  // the protocol's own string, not a copy
  EXPECT_EQ(Text(*static_cast<CString*>(value)), u"/data/map.gnx");
  // Changing the caller's string must not rename the protocol, so the property holds its own
  // characters.
  name = u"changed";
  EXPECT_EQ(Text(*static_cast<CString*>(value)), u"/data/map.gnx");
  p.SetPropertyValue(1, &name);  // ignored
  EXPECT_EQ(Text(*static_cast<CString*>(value)), u"/data/map.gnx");
}

TEST_F(FileProtocolTest, ClosedProtocolRefusesEverything) {
  CFileProtocol p;
  Name(p, m_Folder.File("never.gnx"));
  char byte = 0;
  EXPECT_FALSE(p.IsConnected());
  EXPECT_FALSE(p.Disconnect());
  EXPECT_FALSE(p.Read(0, 1, &byte));
  EXPECT_FALSE(p.Write(0, 1, &byte));
  // Even a write of no bytes is refused while closed; on an open protocol it succeeds.
  EXPECT_FALSE(p.Write(0, 0, &byte));
  EXPECT_FALSE(p.Seek(0));
  EXPECT_FALSE(p.SetEOF());
  EXPECT_EQ(p.GetHandle(), 0u);
  EXPECT_FALSE(p.IsCorrect(CString(u"x")));
  EXPECT_FALSE(p.IsExist());
  EXPECT_EQ(FileSize(m_Folder.File("never.gnx")), -1);  // nothing was made

  // Without a name there is no file to find or to make.
  CFileProtocol unnamed;
  EXPECT_FALSE(unnamed.IsExist());
  EXPECT_FALSE(unnamed.Connect());
}

TEST_F(FileProtocolTest, PagesAtOffsets) {
  constexpr uint32_t kPage = 65536;
  const std::string path = m_Folder.File("base.gnx");
  CFileProtocol p;
  Name(p, path);
  ASSERT_TRUE(p.Connect());
  EXPECT_TRUE(p.IsConnected());
  EXPECT_NE(p.GetHandle(), 0u);
  EXPECT_TRUE(p.IsExist());
  EXPECT_EQ(FileSize(path), 0);  // made empty

  std::vector<uint8_t> page(kPage), back(kPage);
  // Neighbouring bytes differ by 7, so data read back one byte off would not compare equal.
  for (uint32_t i = 0; i < kPage; ++i) page[i] = static_cast<uint8_t>(i * 7 + 1);
  // The file is still empty, so a write at 131072 makes it grow to 196608 bytes, with the first
  // two pages never written.
  EXPECT_TRUE(p.Write(2 * kPage, kPage, page.data()));
  EXPECT_EQ(FileSize(path), 3 * kPage);

  EXPECT_FALSE(p.Connect());  // already open: stays open and usable
  EXPECT_TRUE(p.IsConnected());
  ASSERT_TRUE(p.Read(2 * kPage, kPage, back.data()));
  EXPECT_EQ(back, page);
  EXPECT_FALSE(p.Read(3 * kPage, kPage, back.data()));  // beyond the end
  // Only 65535 bytes are left from here, one fewer than asked: a short read counts as a failure.
  EXPECT_FALSE(p.Read(2 * kPage + 1, kPage, back.data()));  // reaches past the end

  // Nothing to write is a success and leaves the size alone.
  EXPECT_TRUE(p.Write(kPage, 0, page.data()));
  EXPECT_EQ(FileSize(path), 3 * kPage);

  // The file grows to 5 * 65536 + 10 = 327690 bytes, which gives SetEOF something to cut off.
  EXPECT_TRUE(p.Write(5 * kPage, 10, page.data()));
  // SetEOF cuts at the current position, so Seek has to come first.
  ASSERT_TRUE(p.Seek(3 * kPage));
  ASSERT_TRUE(p.SetEOF());
  EXPECT_EQ(FileSize(path), 196608);

  EXPECT_TRUE(p.Disconnect());
  EXPECT_FALSE(p.IsConnected());
  EXPECT_EQ(p.GetHandle(), 0u);
  EXPECT_TRUE(p.IsExist());  // closed or not

  // Opened again, also under another name; an existing file keeps its bytes.
  ASSERT_TRUE(p.Connect());
  // The third page ends exactly at the cut, so it must have survived both the cut and the
  // reopening.
  ASSERT_TRUE(p.Read(2 * kPage, kPage, back.data()));
  EXPECT_EQ(back, page);
  EXPECT_TRUE(p.Disconnect());
  // The name is changed while the protocol is closed; the next Connect makes the new file and
  // leaves the first one as it was.
  Name(p, m_Folder.File("other.gnx"));
  ASSERT_TRUE(p.Connect());
  EXPECT_EQ(FileSize(m_Folder.File("other.gnx")), 0);
  EXPECT_EQ(FileSize(path), 196608);
}

// The stored form is the name's alone: read back it names the same file, closed, and
// an open protocol stays open while it is written.
TEST_F(FileProtocolTest, StoredFormIsTheNameAlone) {
  CFileProtocol p;
  Name(p, m_Folder.File("stored.gnx"));
  ASSERT_TRUE(p.Connect());
  CStream stream;
  ASSERT_TRUE(p.ObjectToBuffer(&stream));
  EXPECT_TRUE(p.IsConnected());
  EXPECT_EQ(stream.GetSize(), p.GetPreferredSize());
  CStream nameOnly;
  // Storing the name string by itself gives the bytes to compare with, so anything more in the
  // protocol's form would show.
  ASSERT_TRUE(static_cast<CString*>(p.GetPropertyValue(0))->ObjectToBuffer(&nameOnly));
  // The sizes must agree before memcmp, which reads that many bytes from both buffers.
  ASSERT_EQ(nameOnly.GetSize(), stream.GetSize());
  EXPECT_EQ(std::memcmp(nameOnly.GetBuffer(), stream.GetBuffer(), stream.GetSize()), 0);

  stream.Seek(0);
  CFileProtocol back;
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_EQ(platform::ToUtf8(Text(*static_cast<CString*>(back.GetPropertyValue(0)))), m_Folder.File("stored.gnx"));
  EXPECT_FALSE(back.IsConnected());
  EXPECT_EQ(back.GetHandle(), 0u);
  // The file is there because the first protocol made it; reading the name back opens nothing.
  EXPECT_TRUE(back.IsExist());

  // Each shorter form, from no bytes to one short, goes to a fresh protocol, so no earlier name
  // can hide a failure.
  for (uint32_t cut = 0; cut < stream.GetSize(); ++cut) {
    CStream truncated;
    truncated.Write(stream.GetBuffer(), cut);
    truncated.Seek(0);
    CFileProtocol partial;
    EXPECT_FALSE(partial.ObjectFromBuffer(&truncated)) << cut;
  }
}

TEST_F(FileProtocolTest, ExistenceIsExact) {
  m_Folder.Write("a1.gnx", "x");
  // A folder does not count as an existing file, even under a fitting name.
  mkdir(m_Folder.File("folder.gnx").c_str(), 0700);
  // Needed for "sub/../a1.gnx": the system can step back out of a folder only if it is there.
  mkdir(m_Folder.File("sub").c_str(), 0700);
  // Names are taken literally: "a?.gnx" would fit a1.gnx as a pattern but is not expanded, and
  // "A1.GNX" differs by case, which counts on a case-sensitive file system.
  struct {
    const char* name;
    bool exists;
  } cases[] = {{"a1.gnx", true}, {"a?.gnx", false}, {"*.gnx", false}, {"A1.GNX", false}, {"folder.gnx", false},
               {"sub/../a1.gnx", true}, {"missing.gnx", false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFileProtocol p;
    Name(p, m_Folder.File(c.name));
    EXPECT_EQ(p.IsExist(), c.exists);
  }
}

// Databases live on any storage: an absolute name opens the file it names wherever it
// is; a relative one counts from the program folder; names that cannot name a file fail.
TEST_F(FileProtocolTest, AbsoluteNamesOpenAnywhereRelativeOnesInTheProgramFolder) {
  std::string elsewhere;
  {
    // mkdtemp writes the folder's name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/gnx_elsewhere_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    elsewhere = pattern;
  }
  const std::string card = elsewhere + "/maps.gnx";
  {
    // The protocol leaves this block without a Disconnect; the file it made is checked after that.
    CFileProtocol p;
    Name(p, card);
    ASSERT_TRUE(p.Connect());
    EXPECT_TRUE(p.IsExist());
  }
  EXPECT_EQ(FileSize(card), 0);

  // A bare name has to land in the test's folder, which is the program folder here.
  CFileProtocol relative;
  Name(relative, "inside.gnx");
  ASSERT_TRUE(relative.Connect());
  EXPECT_EQ(FileSize(m_Folder.File("inside.gnx")), 0);

  // The root, an existing folder, a file in a folder that does not exist, and a name ending in a
  // slash: none of them names a file that could be opened or made.
  for (const std::string& name : {std::string("/"), m_Folder.path(), m_Folder.File("no-folder/x.gnx"),
                                  m_Folder.File("sub/")}) {
    SCOPED_TRACE(name);
    CFileProtocol p;
    Name(p, name);
    EXPECT_FALSE(p.Connect());
    EXPECT_FALSE(p.IsConnected());
    EXPECT_FALSE(p.IsExist());
  }
  // This folder lies outside m_Folder, so the test removes it itself, the file first because rmdir
  // takes only an empty folder.
  unlink(card.c_str());
  rmdir(elsewhere.c_str());
}

TEST_F(FileProtocolTest, BaseProtocolsAnswerTheirDefaults) {
  CAnyNetProtocol net;
  char byte = 0;
  EXPECT_FALSE(net.Connect());
  EXPECT_FALSE(net.Disconnect());
  EXPECT_FALSE(net.IsConnected());
  EXPECT_FALSE(net.IsExist());
  EXPECT_FALSE(net.Read(0, 1, &byte));
  EXPECT_FALSE(net.Write(0, 1, &byte));
  EXPECT_EQ(net.GetHandle(), 0u);
  EXPECT_EQ(net.Accept(), nullptr);
  // Only passed on to a call that must answer false.
  CAnyNetProtocol::TAsynchronousRead record;
  EXPECT_FALSE(net.AsynchronousRead(nullptr));
  EXPECT_FALSE(net.GetAsynchronouslyReadData(nullptr, record));

  CAnyRequestHandler handler;
  uint32_t connection = 0;
  EXPECT_EQ(handler.GetHandlersCount(3), 6);
  EXPECT_FALSE(handler.Accept(connection));
  EXPECT_FALSE(handler.Initialize(0, nullptr, nullptr));
  EXPECT_FALSE(handler.Deinitialize());
  EXPECT_EQ(handler.GetConnection(0), nullptr);
  EXPECT_FALSE(handler.ProcessQuery(0, nullptr));
  EXPECT_FALSE(handler.AsynchronousRead(0));

  // Starts with other text to show that the host name replaces it and is not added to it.
  CString host(u"stale");
  CAnyNetProtocol::GetCurrentHostName(host);
  // One zeroed byte more than gethostname may fill, so the text is terminated even when the name
  // is cut.
  char expected[257] = {};
  ASSERT_EQ(gethostname(expected, 256), 0);
  EXPECT_EQ(platform::ToUtf8(host.GetBuffer()), expected);
}

}  // namespace
}  // namespace gnx
