// Images: BMP files found by name in the resource folder of the system database's
// folder, names from stored objects kept inside that folder, and the stored form.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "drawing_fixture.h"
#include "gnx/kernel_state.h"
#include "gnxgraphics/dib_section.h"
#include "gnxgraphics/image.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace gnx::testing {
namespace {

class CTestImage : public CImage {
 public:
  uint32_t HeldHandle() const { return m_Handle; }
};

class ImageTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    // The system database's folder holds "resource"; beside it lies "outside".
    std::filesystem::create_directories(m_Folder.File("db/resource"));
    const std::u16string dir = platform::FromUtf8(m_Folder.File("db/"));
    std::copy(dir.begin(), dir.end() + 1, g_KernelState->m_SysDBDir);
    CDibSection picture;
    ASSERT_TRUE(picture.Create(6, 4, 24, nullptr));
    picture.SetPixel(0, 3, 0xFF0000);  // top left red (DIB words are 0xRRGGBB)
    ASSERT_TRUE(picture.SaveToFile(platform::FromUtf8(m_Folder.File("db/resource/pic.bmp")).c_str()));
    ASSERT_TRUE(picture.SaveToFile(platform::FromUtf8(m_Folder.File("outside.bmp")).c_str()));
    m_Folder.Write("db/resource/notes.bmp", "BMnot a picture at all");
    m_Folder.Write("db/resource/readme.txt", "plain text\n");
  }
  void TearDown() override {
    g_KernelState->m_SysDBDir[0] = 0;
    DrawingTest::TearDown();
  }

  // Every file under the test's folder.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_Folder.path()))
      names.insert(e.path().lexically_relative(m_Folder.path()).string());
    return names;
  }

  platform::testing::TempFolder m_Folder;
};

TEST_F(ImageTest, ABmpFileOfTheResourceFolderLoadsByName) {
  CTestImage image;
  ASSERT_TRUE(image.Create(u"pic.bmp"));
  ASSERT_NE(image.GetHandle(), 0u);
  EXPECT_EQ(image.GetWidth(), 6);
  EXPECT_EQ(image.GetHeight(), 4);
  EXPECT_EQ(image.GetBitmapMaskColor(), 0x0000FF);
  // Names are looked up without regard to case, as on the handheld.
  CTestImage upper;
  EXPECT_TRUE(upper.Create(u"PIC.BMP"));
}

TEST_F(ImageTest, OtherFilesAndHostileNamesGiveNoHandleAndMakeNothing) {
  const std::set<std::string> before = Files();
  const char16_t* const names[] = {u"readme.txt", u"notes.bmp", u"missing.bmp", u"", u"..", u".",
                                   u"../outside.bmp", u"../../outside.bmp", u"/etc/passwd", u"a/b",
                                   u"..\\outside.bmp", u"C:outside.bmp", u"resource/pic.bmp"};
  for (const char16_t* name : names) {
    CTestImage image;
    EXPECT_FALSE(image.Create(name)) << platform::ToUtf8(name);
    EXPECT_EQ(image.GetHandle(), 0u) << platform::ToUtf8(name);
    EXPECT_EQ(std::u16string(image.GetPath().GetBuffer()), std::u16string(name));
  }
  EXPECT_EQ(Files(), before);
  // Without a system database folder nothing is looked up.
  g_KernelState->m_SysDBDir[0] = 0;
  CTestImage image;
  EXPECT_FALSE(image.Create(u"pic.bmp"));
}

TEST_F(ImageTest, AStoredImageKeepsItsNameAndLoadsAgainWhenAsked) {
  auto* image = new CTestImage;
  ASSERT_TRUE(image->Create(u"pic.bmp"));
  CStream stream;
  ASSERT_TRUE(image->ObjectToBuffer(&stream));
  CString name(u"pic.bmp");
  EXPECT_EQ(stream.GetSize(), name.GetPreferredSize());
  EXPECT_EQ(image->GetPreferredSize(), name.GetPreferredSize());

  auto* back = new CTestImage;
  stream.Seek(0);
  ASSERT_TRUE(back->ObjectFromBuffer(&stream));
  EXPECT_EQ(back->HeldHandle(), 0u);
  EXPECT_NE(back->GetHandle(), 0u);
  EXPECT_EQ(back->GetWidth(), 6);
  for (uint32_t n = 0; n + 1 < stream.GetSize(); ++n) {
    CStream cut;
    cut.Write(stream.GetBuffer(), n);
    cut.Seek(0);
    CTestImage fresh;
    EXPECT_FALSE(fresh.ObjectFromBuffer(&cut)) << n;
    EXPECT_EQ(fresh.GetHandle(), 0u) << n;
  }
  delete back;
  delete image;
}

}  // namespace
}  // namespace gnx::testing
