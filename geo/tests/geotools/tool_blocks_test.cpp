// The drawing tools' blocks of the layer parameter files: exact text and element
// forms, the text reader's keywords and numbers, the element reader through the XML
// document class, and icon identifiers counted in the resource database.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "geo_fixture.h"
#include "gnx/any_server.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/xml_document.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/pen.h"
#include "gnxsys/text_file.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace gnx::testing {
namespace {

using gnxsys::CTextFile;

constexpr uint32_t kBytesWrite = 2 | 16, kBytesRead = 1 | 16;

// Files of one test in a folder of their own.
class Files {
 public:
  // Paths are turned to UTF-16 here because both readers of them, CTextFile::Open and
  // LoadFromFile, are given char16_t strings.
  std::u16string Path(const char* name = "blocks.txt") const { return platform::FromUtf8(m_Folder.File(name)); }
  // Each call writes the same blocks.txt afresh and returns its bytes by value, so a test can keep
  // several exports side by side although only the latest one is on disk.
  std::string Written(const std::function<void(CTextFile&)>& write) const {
    {
      // The inner scope ends the file object before the folder reads the same path; read any
      // earlier, the text could still be incomplete.
      CTextFile file;
      EXPECT_TRUE(file.Open(Path().c_str(), kBytesWrite));
      write(file);
    }
    return m_Folder.Read("blocks.txt");
  }
  // Hands the file holding bytes, open for reading, to read.
  void Read(const std::string& bytes, const std::function<void(CTextFile&)>& read) const {
    // A call such as Read(Written(...), ...) may use the one file for both steps: the argument is
    // complete before this line writes over it.
    m_Folder.Write("blocks.txt", bytes);
    CTextFile file;
    // An ASSERT returns from this helper alone. After a failed open the callback never runs, and
    // the calling test goes on with the failure recorded.
    ASSERT_TRUE(file.Open(Path().c_str(), kBytesRead));
    read(file);
  }
  // The element of a tool written alone, as the XML document reads it.
  void ReadElement(const std::string& element, const std::function<void(CAnyObject*)>& read) const {
    // An exported element carries no XML declaration, so it is put in front here. The element then
    // stands as the root of its document.
    m_Folder.Write("block.xml", "<?xml version='1.0' encoding='windows-1251'?>\n" + element);
    auto* document = new CXMLDocument;
    ASSERT_TRUE(document->LoadFromFile(Path("block.xml").c_str()));
    // The callback gets the tool's own element, not a parent of it. It must take what it needs
    // before it returns, as the document is deleted right after.
    read(document->GetRoot());
    delete document;
  }

 private:
  platform::testing::TempFolder m_Folder;
};

// Sets both limits without comparing them, so a test can also pass one value twice as a mark that
// a later read has to replace.
void Range(CGeoTool* tool, int32_t min, int32_t max) {
  tool->SetMinScale(min, nullptr);
  tool->SetMaxScale(max, nullptr);
}

class ToolBlocksTest : public GeoTest {
 protected:
  // The framework builds a new fixture for each test, so no test sees the blocks another one
  // wrote.
  Files m_Files;
};

TEST_F(ToolBlocksTest, AreaToolWritesItsMembersBlocksThenItsRange) {
  auto* tool = new CAreaTool;
  tool->GetPen()->SetWidth(3);
  tool->GetBrush()->SetColor(0x123456);
  Range(tool, 10, 5000);
  // The pen and the brush supply their own expected text. This way the test fixes the order and
  // the frame around the blocks and need not change with the pen's or brush's format.
  const std::string pen = m_Files.Written([&](CTextFile& f) { tool->GetPen()->ExportParameters(f); });
  const std::string brush = m_Files.Written([&](CTextFile& f) { tool->GetBrush()->ExportParameters(f); });
  EXPECT_EQ(m_Files.Written([&](CTextFile& f) { tool->ExportParameters(f); }),
            "  Area\n" + pen + brush + "    Min scale : 10\n    Max scale : 5000\n  EndBlock\n");

  const std::string penEx = m_Files.Written([&](CTextFile& f) { tool->GetPen()->ExportParametersEx(f); });
  const std::string brushEx = m_Files.Written([&](CTextFile& f) { tool->GetBrush()->ExportParametersEx(f); });
  // In the element form both limits share one Scale element, where the text form gives each a line
  // of its own.
  const std::string element = m_Files.Written([&](CTextFile& f) { tool->ExportParametersEx(f); });
  EXPECT_EQ(element, "    <Area_tool>\n" + penEx + brushEx +
                         "      <Scale min='10' max='5000' />\n    </Area_tool>\n");

  // Both forms read back into an empty tool give the same blocks again.
  auto* text = new CAreaTool;
  // The header line is taken off first because ImportParameters starts behind it. The element
  // reader below differs: it is handed the whole node, name included.
  m_Files.Read(m_Files.Written([&](CTextFile& f) { tool->ExportParameters(f); }), [&](CTextFile& f) {
    char header[256];
    ASSERT_TRUE(f.ReadString(header, sizeof header));
    text->ImportParameters(f);
  });
  EXPECT_FALSE(text->HasBackground());
  // Read from the text form and written in the element form, the tool is compared across both, so
  // a value lost by either one shows up here.
  EXPECT_EQ(m_Files.Written([&](CTextFile& f) { text->ExportParametersEx(f); }), element);
  auto* xml = new CAreaTool;
  m_Files.ReadElement(element, [&](CAnyObject* node) { xml->ImportParametersEx(node); });
  EXPECT_EQ(m_Files.Written([&](CTextFile& f) { xml->ExportParametersEx(f); }), element);
}

TEST_F(ToolBlocksTest, EachKindWritesItsOwnFormsAndTheSetWritesFiveInOrder) {
  auto* set = new CGeoTools;
  set->CreateTools(-1);
  auto* inscription = set->GetInscriptionTool();
  Range(inscription, -5, 7);
  inscription->SetStyle(CInscriptionTool::isAutomatic);
  Range(set->GetPointTool(), 1, 2);
  std::istringstream lines(m_Files.Written([&](CTextFile& f) { set->ExportParameters(f); }));
  std::string headers;
  // Keeps the lines indented by exactly two spaces. "  Area" passes; "    Min scale : 1" has a
  // space at index 2 and is dropped, and so is the deeper EndBlock of a pen. The size test comes
  // first so that line[2] exists.
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 2 && line[0] == ' ' && line[2] != ' ') headers += line + ";";
  EXPECT_EQ(headers, "  Area;  EndBlock;  Line;  EndBlock;  Label;  EndBlock;  Icon;  EndBlock;"
                     "  Inscription;  EndBlock;");

  // Without members a kind writes its header, values and end alone.
  auto* bare = new CInscriptionTool;
  Range(bare, -5, 7);
  bare->SetStyle(CInscriptionTool::isAutomatic);
  EXPECT_EQ(m_Files.Written([&](CTextFile& f) { bare->ExportParameters(f); }),
            "  Inscription\n    Min scale : -5\n    Max scale : 7\n    Style : 1\n  EndBlock\n");
  EXPECT_EQ(m_Files.Written([&](CTextFile& f) { bare->ExportParametersEx(f); }),
            "    <Inscription_tool>\n      <Scale min='-5' max='7' />\n      <Style> 1 </Style>\n"
            "    </Inscription_tool>\n");
  auto* point = new CPointTool;  // no icon, and no resource database to count in
  Range(point, 1, 2);
  // The icon line is written even without an icon, with -1 as its value.
  EXPECT_EQ(m_Files.Written([&](CTextFile& f) { point->ExportParameters(f); }),
            "  Icon\n    Icon : -1\n    Min scale : 1\n    Max scale : 2\n  EndBlock\n");
  EXPECT_EQ(m_Files.Written([&](CTextFile& f) { point->ExportParametersEx(f); }),
            "    <Point_tool icon_id='-1' >\n      <Scale min='1' max='2' />\n    </Point_tool>\n");
  auto* line = new CLineTool;
  // Nothing has been set on this tool, so its element shows the starting range 0 to 0 and no
  // member blocks.
  EXPECT_EQ(m_Files.Written([&](CTextFile& f) { line->ExportParametersEx(f); }),
            "    <Line_tool>\n      <Scale min='0' max='0' />\n    </Line_tool>\n");

  // The style element's padded number and the scale read back; -1 keeps no icon.
  auto* read = new CInscriptionTool;
  m_Files.ReadElement(m_Files.Written([&](CTextFile& f) { bare->ExportParametersEx(f); }),
                      [&](CAnyObject* node) { read->ImportParametersEx(node); });
  EXPECT_EQ(read->GetStyle(), CInscriptionTool::isAutomatic);
  EXPECT_EQ(read->GetMinScale(), -5);
  EXPECT_EQ(read->GetMaxScale(), 7);
  // Reading an element without a font must not give the tool one, or the next export would write a
  // block more than the last.
  EXPECT_FALSE(read->HasFont());
  auto* noIcon = new CPointTool;
  m_Files.ReadElement(m_Files.Written([&](CTextFile& f) { point->ExportParametersEx(f); }),
                      [&](CAnyObject* node) { noIcon->ImportParametersEx(node); });
  EXPECT_EQ(noIcon->GetIcon(), nullptr);
  // The scale shows that the rest of the element is still read after an icon_id of -1.
  EXPECT_EQ(noIcon->GetMaxScale(), 2);
}

TEST_F(ToolBlocksTest, TextReaderTakesKeywordsByTheirBeginningAndNumbersCut) {
  // The inside of a pen block with its own end line, indented by four spaces where the tool's end
  // line has two.
  const std::string pen = "      Width : 9\n    EndBlock\n";
  // Numbers stop at the first character that does not fit, so 2500.9 gives 2500 and "1,5" gives 1,
  // while a keyword without a number gives 0. In the row with "pen" in lower case, the four-space
  // EndBlock is passed over like other unknown lines and Min scale is still reached. In the
  // 300-byte row Max scale stands behind 307 bytes, away from a line's beginning, and is not
  // taken.
  const struct {
    const char* what;
    std::string block;
    int32_t min, max, width;  // width -1: the tool has no pen afterwards
  } cases[] = {
      {"plain", "    Min scale : 10\n    Max scale : 5000\n  EndBlock\n", 10, 5000, -1},
      {"fraction and comma", "    Min scale : 2500.9\n    Max scale : 1,5\n  EndBlock\n", 2500, 1, -1},
      {"no number", "    Min scale : x\n    Max scale : \n  EndBlock\n", 0, 0, -1},
      {"short line", "    Min scale\n  EndBlock\n", 0, -9, -1},
      {"held at the limits", "    Min scale : -99999999999\n    Max scale : 99999999999\n  EndBlock\n", INT32_MIN,
       INT32_MAX, -1},
      {"CR LF lines", "    Min scale : 4\r\n    Max scale : 8\r\n  EndBlock\r\n    Min scale : 5\r\n", 4, 8, -1},
      {"Pencil opens a pen block", "    Pencil\n" + pen + "    Min scale : 3\n  EndBlock\n", 3, -9, 9},
      {"pen in lower case is skipped", "    pen\n" + pen + "    Min scale : 3\n  EndBlock\n", 3, -9, -1},
      {"min scale in lower case", "    min scale : 3\n  EndBlock\n", -9, -9, -1},
      {"no end: read to the end of the file", "    Max scale : 6\n  Line\n    Min scale : 2\n", 2, 6, -1},
      {"a 300-byte line in pieces", "    Min scale : 7" + std::string(290, ' ') + "    Max scale : 1\n  EndBlock\n",
       7, -9, -1},
      {"the pen's end line is not the tool's", "    Pen\n    EndBlock\n    Max scale : 2\n  EndBlock\n", -9, 2, 1},
  };
  for (const auto& c : cases) {
    auto* tool = new CLineTool;
    // A limit still at -9 afterwards was not set by the block. Zero could not serve as this mark,
    // since a keyword without a number reads as 0.
    Range(tool, -9, -9);
    m_Files.Read(c.block, [&](CTextFile& f) { tool->ImportParameters(f); });
    EXPECT_EQ(tool->GetMinScale(), c.min) << c.what;
    EXPECT_EQ(tool->GetMaxScale(), c.max) << c.what;
    // HasPen is asked first because GetPen hands out a pen on a new tool too, which would hide
    // that the block had none.
    EXPECT_EQ(tool->HasPen() ? tool->GetPen()->GetWidth() : -1, c.width) << c.what;
  }

  // The reader stops at its end line: what follows is left for the next block.
  auto* area = new CAreaTool;
  m_Files.Read("    Min scale : 1\n  EndBlock\n    Min scale : 2\n", [&](CTextFile& f) {
    area->ImportParameters(f);
    char rest[256];
    ASSERT_TRUE(f.ReadString(rest, sizeof rest));
    // The line feed belongs to the expected text, as ReadString leaves it in the buffer.
    EXPECT_STREQ(rest, "    Min scale : 2\n");
  });
  // The inscription's style and font; a block without a font leaves the font as it was.
  auto* inscription = new CInscriptionTool;
  inscription->GetFont()->SetHeight(12);
  // The style is found although it stands ahead of the scale here, while the tool itself writes it
  // behind.
  m_Files.Read("    Style : 4\n    Max scale : 3\n  EndBlock\n", [&](CTextFile& f) { inscription->ImportParameters(f); });
  EXPECT_EQ(inscription->GetStyle(), CInscriptionTool::isBesideIcon);
  EXPECT_EQ(inscription->GetFont()->GetHeight(), 12);
}

TEST_F(ToolBlocksTest, ElementReaderTakesItsChildrenByExactName) {
  auto* label = new CLabelTool;
  Range(label, 5, 6);
  // The scale is split over two elements on purpose: an attribute that is absent leaves its limit
  // alone, so the second Scale, without max, keeps the 90 of the first. The name "brush" in lower
  // case does not match and is passed over.
  m_Files.ReadElement(
      "<Label_tool><Pen width='4' /><brush color='#FF0000' /><Scale max='90' /><Scale min='x' />"
      "<Background /></Label_tool>",
      [&](CAnyObject* node) { label->ImportParametersEx(node); });
  EXPECT_EQ(label->GetPen()->GetWidth(), 4);
  EXPECT_EQ(label->GetMinScale(), 0);  // "x" reads as 0
  EXPECT_EQ(label->GetMaxScale(), 90);
  auto* fresh = new CLabelTool;
  EXPECT_EQ(m_Files.Written([&](CTextFile& f) { label->GetBrush()->ExportParametersEx(f); }),
            m_Files.Written([&](CTextFile& f) { fresh->GetBrush()->ExportParametersEx(f); }));  // brush untouched
  label->ImportParametersEx(nullptr);  // no node: nothing happens
  EXPECT_EQ(label->GetMaxScale(), 90);
}

// Icon identifiers count the bitmaps of the started kernel's resource database.
class ToolIconTest : public StartedKernelTest {
 protected:
  // Fills the package up to at least count objects and never shortens it. The pointer returned is
  // the package's own list, so one fetched earlier also sees bitmaps appended by a later call.
  CArray<CAnyObject>* Bitmaps(uint32_t count) {
    CPackage* package =
        Server()->GetResourceDatabase()->GetObjectPackage()->GetPackage(CString(u"Resource.Bitmap"), true);
    CArray<CAnyObject>* objects = package->GetObjects();
    while (objects->GetCount() < count) objects->DoAppend(new CBitmap);
    return objects;
  }
  Files m_Files;
};

TEST_F(ToolIconTest, IdentifierIsThePositionInTheBitmapPackage) {
  CArray<CAnyObject>* bitmaps = Bitmaps(3);
  // With an empty package the list grows to 3, base is 0 and id3 names position 3, the first free
  // one. With 5 bitmaps already there, base is 2 and id3 names position 5.
  const uint32_t base = bitmaps->GetCount() - 3;  // the package may hold bitmaps already
  const std::string id3 = "    Icon : " + std::to_string(base + 3) + "\n  EndBlock\n";
  auto* tool = new CPointTool;
  m_Files.Read(id3, [&](CTextFile& f) { tool->ImportParameters(f); });
  EXPECT_EQ(tool->GetIcon(), nullptr);  // past the end: unchanged
  // Adds exactly one bitmap, at the position id3 names, so the same text that found nothing above
  // now finds an icon.
  Bitmaps(base + 4);
  m_Files.Read(id3, [&](CTextFile& f) { tool->ImportParameters(f); });
  EXPECT_EQ(tool->GetIcon(), bitmaps->GetAt(base + 3));
  EXPECT_EQ(tool->GetIconID(), static_cast<int32_t>(base + 3));
  m_Files.Read("    Icon : -1\n  EndBlock\n", [&](CTextFile& f) { tool->ImportParameters(f); });
  EXPECT_EQ(tool->GetIcon(), bitmaps->GetAt(base + 3));  // negative: unchanged

  auto* other = new CPointTool;
  m_Files.ReadElement(m_Files.Written([&](CTextFile& f) { tool->ExportParametersEx(f); }),
                      [&](CAnyObject* node) { other->ImportParametersEx(node); });
  // The pointers are compared, so both tools must refer to the one bitmap in the package and not
  // to equal copies.
  EXPECT_EQ(other->GetIcon(), bitmaps->GetAt(base + 3));
  auto* stranger = new CBitmap;  // an icon outside the package has no identifier
  other->SetIcon(stranger);
  // Exported now, this tool would write -1, and a reader would take no icon from it.
  EXPECT_EQ(other->GetIconID(), -1);
}

}  // namespace
}  // namespace gnx::testing
