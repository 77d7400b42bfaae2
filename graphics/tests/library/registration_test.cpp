// The library's classes registered from their texts, made by name, and the shared
// pattern bitmap of its initialisation.
#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "gnx/class.h"
#include "gnx/integer.h"
#include "gnx/string.h"
#include "gnx/testing/registry_fixture.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/points.h"
#include "platform/gdi/object.h"
#include "platform/libraries.h"
#include "platform/utf16.h"

// Declared by hand so that the pattern test can call the pair itself: the bitmap exists only
// between the two calls, and registering the library in SetUp does not make it.
extern "C" void InitializeLibrary();
extern "C" void FinalizeLibrary();

namespace gnx {
namespace {

class GraphicsRegistrationTest : public testing::ClassRegistryTest {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below can look
  // classes up without checking that the registration worked.
  void SetUp() override {
    ClassRegistryTest::SetUp();
    ASSERT_TRUE(RegisterLibrary("libGNXGraphics.so", u"GNXGraphics.dll"));
  }
};

TEST_F(GraphicsRegistrationTest, FifteenClassesInTableOrderEachMadeByName) {
  const char16_t* const expected[] = {u"CRect",    u"CPoint",  u"CLength",     u"CBrush",      u"CPen",
                                      u"CFont",    u"CRegion", u"CPalette",    u"CGradient",   u"CBackground",
                                      u"CScaler",  u"CBitmap", u"CDibSection", u"CCanvas",     u"CImage"};
  CArray<CClass>* classes = m_Host.GetLibraryClasses(CString(u"GNXGraphics.dll"));
  ASSERT_NE(classes, nullptr);
  // Must stay fatal: the loop runs to the registry's count and indexes expected with it, so a
  // sixteenth class would read past the array.
  ASSERT_EQ(classes->GetCount(), std::size(expected));
  for (uint32_t i = 0; i < classes->GetCount(); ++i) {
    CClass* c = classes->GetAt(i);
    EXPECT_TRUE(c->GetName()->IsEqual(expected[i], true)) << platform::ToUtf8(expected[i]);
    // The lookup by name has to give the very object the library's list holds, not merely one of
    // the same name.
    EXPECT_EQ(m_Host.FindClass(CString(expected[i])), c);
    CAnyObject* made = c->CreateInstance();
    // Not fatal, so one class that cannot be made does not hide the results for the rest; deleting
    // a null pointer does nothing.
    EXPECT_NE(made, nullptr) << platform::ToUtf8(expected[i]);
    delete made;
  }
  // CPoints is not among the fifteen classes. It is registered as a structure, by its size alone,
  // and that size must equal what the compiler gives here.
  CInteger* size = CClass::GetStructureRegistry()->GetAt(CString(u"CPoints"));
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->GetValue(), static_cast<int64_t>(sizeof(CPoints)));
}

TEST_F(GraphicsRegistrationTest, ACanvasMadeByNameIsDetachedAndTranslatesNothing) {
  auto* canvas = static_cast<CCanvas*>(m_Host.FindClass(CString(u"CCanvas"))->CreateInstance());
  ASSERT_NE(canvas, nullptr);
  // CreateInstance alone opens no device context; the other tests get one by calling
  // CreateMemoryCanvas.
  EXPECT_EQ(canvas->GetDevice(), 0u);
  EXPECT_FALSE(canvas->IsTranslating());
  EXPECT_FALSE(canvas->IsMemoryDC());
  delete canvas;
}

TEST_F(GraphicsRegistrationTest, PatternBitmapLivesFromInitialisationToFinalisation) {
  EXPECT_EQ(CBitmap::GetPatternBitmap(), nullptr);
  InitializeLibrary();
  CBitmap* pattern = CBitmap::GetPatternBitmap();
  ASSERT_NE(pattern, nullptr);
  EXPECT_NE(pattern->GetHandle(), 0u);
  EXPECT_EQ(pattern->GetDIBSize(), 0u);  // a handle and no DIB copy
  int32_t w = 0, h = 0;
  pattern->GetSize(w, h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
  BITMAP description{};
  // GetObjectW returns 0 on failure and would leave the description zeroed, so the depth is read
  // only after this check.
  ASSERT_NE(GetObjectW(pattern->GetHandle(), sizeof description, &description), 0);
  EXPECT_EQ(description.bmBitsPixel, 1);
  // Rows alternate all-0 and all-1 bits, as a memory canvas reads them (a monochrome
  // bitmap shows 0 bits black and 1 bits white there).
  {
    // The inner block destroys the canvas before FinalizeLibrary takes the pattern away.
    CCanvas canvas;
    canvas.CreateMemoryCanvas();
    canvas.AssignBitmap(pattern);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(canvas.GetPixel(x, y), y % 2 ? 0xFFFFFF : 0) << x << ", " << y;
    // Takes the shared bitmap out of the canvas while both still exist.
    canvas.AssignBitmap(nullptr);
  }
  FinalizeLibrary();
  EXPECT_EQ(CBitmap::GetPatternBitmap(), nullptr);
}

}  // namespace
}  // namespace gnx

#include "gnx/library.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/stream.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"

namespace gnx {
namespace {

// Builds a packed DIB: a 40-byte header, then the pixels. Two pixels of 3 bytes make 6, padded to
// a multiple of 4, so a row takes 8 bytes and the picture 16.
std::vector<uint8_t> SmallDib() {
  // 2 x 2 at 24 bits, rows of 8 bytes: blue, green / red, white.
  std::vector<uint8_t> dib(40 + 16, 0);
  // Little-endian header fields: size 40, width 2, height 2, one plane, 24 bits. The remaining 24
  // header bytes stay zero, which means uncompressed. The positive height makes the rows run
  // bottom-up.
  const uint8_t header[] = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
  std::copy(std::begin(header), std::end(header), dib.begin());
  // Bytes go blue, green, red, and each row ends in two bytes of padding. The first row stored,
  // blue and green, is the bottom one of the picture.
  const uint8_t pixels[] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  std::copy(std::begin(pixels), std::end(pixels), dib.begin() + 40);
  return dib;
}

class GraphicsStartedTest : public testing::StartedKernelTest {};

TEST_F(GraphicsStartedTest, ClassesTakeIndicesAfterTheKernelsAndABitmapStoresItsPicture) {
  CLibrary* library = Server()->GetLibrary(CString(u"GNXGraphics.dll"));
  ASSERT_NE(library, nullptr);
  // The library is connected before its classes are looked up, here and again after each restart.
  library->Connect();
  const char16_t* const names[] = {u"CRect",   u"CPoint",      u"CLength",  u"CBrush",     u"CPen",
                                   u"CFont",   u"CRegion",     u"CPalette", u"CGradient",  u"CBackground",
                                   u"CScaler", u"CBitmap",     u"CDibSection", u"CCanvas", u"CImage"};
  std::set<uint16_t> indices;
  for (const char16_t* name : names) {
    CClass* c = Server()->FindClass(CString(name), true);
    ASSERT_NE(c, nullptr) << platform::ToUtf8(name);
    EXPECT_GT(c->GetClassIDIndex(), 95) << platform::ToUtf8(name);
    indices.insert(c->GetClassIDIndex());
  }
  // A set drops duplicates, so an equal size proves that no two classes share an index.
  EXPECT_EQ(indices.size(), std::size(names));

  CObjectID id;
  {
    // The new bitmap is made, filled and committed while this transactor is in scope.
    CTransactor scope(Client()->GetDefaultTransaction());
    auto* bitmap = static_cast<CBitmap*>(Server()->FindClass(CString(u"CBitmap"), true)->CreateInstance());
    ASSERT_NE(bitmap, nullptr);
    bitmap->AddRef();  // a root of the database
    const std::vector<uint8_t> dib = SmallDib();
    ASSERT_TRUE(bitmap->Create(dib.data()));
    bitmap->CommitObject(0, false);
    ASSERT_TRUE(scope.GetTransaction()->SynchronousCommit());
    // Copied by value and only after the commit, because the id is what finds the bitmap again
    // after the restart, when the old pointer is of no use.
    id = *bitmap->GetObjectID();
  }
  ASSERT_TRUE(id.IsExist());
  ASSERT_TRUE(Restart());
  Server()->GetLibrary(CString(u"GNXGraphics.dll"))->Connect();
  CAnySoftRef ref;
  *ref.GetRawID() = id;
  // The raw id is turned into a soft reference by adding the kSoft flag to the flags it already
  // has; DoGetInstance then brings the bitmap in from the database.
  ref.GetRawID()->SetFlags(static_cast<uint16_t>(id.GetFlags() | CAbstractRef::kSoft));
  auto* back = static_cast<CBitmap*>(ref.DoGetInstance(nullptr, false));
  ASSERT_NE(back, nullptr);
  // 40 bytes of header and 16 of pixels.
  EXPECT_EQ(back->GetDIBSize(), 56u);
  const std::vector<uint8_t> dib = SmallDib();
  // GetBits points past the header, so its 16 bytes are compared with the source from offset 40.
  EXPECT_EQ(std::vector<uint8_t>(back->GetBits(), back->GetBits() + 16), std::vector<uint8_t>(dib.begin() + 40, dib.end()));
  ASSERT_NE(back->GetHandle(), 0u);  // drawn from its copy
  CCanvas canvas;
  canvas.CreateMemoryCanvas();
  canvas.AssignBitmap(back);
  // A pixel value holds blue in its high byte, so 0xFF0000 is blue. Canvas rows count from the
  // top, so y = 1 is the row stored first.
  EXPECT_EQ(canvas.GetPixel(0, 1), 0xFF0000);  // the bottom row: blue, green
  EXPECT_EQ(canvas.GetPixel(1, 0), 0xFFFFFF);
  canvas.AssignBitmap(nullptr);
}

// A bitmap read back from its database keeps its DIB copy's buffer for measuring: its
// size follows a new picture, an emptied copy, a rollback of either, and its reference
// read anew to name another bitmap's copy.
TEST_F(GraphicsStartedTest, AStoredBitmapsSizeFollowsItsCopyThroughChangesAndRollbacks) {
  Server()->GetLibrary(CString(u"GNXGraphics.dll"))->Connect();
  std::vector<uint8_t> wide = SmallDib();  // 3 x 1: one row of 12 bytes, as long as two of 8
  // Bytes 4 and 8 are the low bytes of width and height. The buffer keeps its 56 bytes, more than
  // the 52 that a 3 x 1 picture needs.
  wide[4] = 3;
  wide[8] = 1;
  CObjectID ids[2];
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    for (int i = 0; i < 2; ++i) {
      auto* bitmap = static_cast<CBitmap*>(Server()->FindClass(CString(u"CBitmap"), true)->CreateInstance());
      ASSERT_NE(bitmap, nullptr);
      bitmap->AddRef();  // a root of the database
      // The temporary vector from SmallDib lives until the end of the full expression, so its data
      // stays valid throughout Create.
      ASSERT_TRUE(bitmap->Create(i == 0 ? SmallDib().data() : wide.data()));
      bitmap->CommitObject(0, false);
      ASSERT_TRUE(scope.GetTransaction()->SynchronousCommit());
      ids[i] = *bitmap->GetObjectID();
    }
  }
  ASSERT_TRUE(Restart());
  Server()->GetLibrary(CString(u"GNXGraphics.dll"))->Connect();
  CBitmap* back[2] = {};
  CAnySoftRef refs[2];
  for (int i = 0; i < 2; ++i) {
    *refs[i].GetRawID() = ids[i];
    refs[i].GetRawID()->SetFlags(static_cast<uint16_t>(ids[i].GetFlags() | CAbstractRef::kSoft));
    back[i] = static_cast<CBitmap*>(refs[i].DoGetInstance(nullptr, false));
    ASSERT_NE(back[i], nullptr);
  }
  // Only the first bitmap is measured; the second serves as the source of the stored form read in
  // at the end.
  auto size = [&back] {
    int32_t w = 0, h = 0;
    back[0]->GetSize(w, h);
    return std::to_string(w) + "x" + std::to_string(h);
  };
  // Measured twice, so that a repeated reading is checked as well as the first one after loading.
  std::string seen = size() + " " + size();
  CTransaction* transaction = Client()->GetDefaultTransaction();
  transaction->Begin();
  ASSERT_TRUE(back[0]->Create(wide.data()));
  seen += " " + size();
  transaction->Rollback();
  seen += " " + size();
  transaction->Begin();
  back[0]->Clear();
  seen += " " + size();
  transaction->Rollback();
  seen += " " + size();
  // The second bitmap's stored form read into the first: both name one copy now.
  CStream stream;
  ASSERT_TRUE(back[1]->ObjectToBuffer(&stream));
  // Writing leaves the stream at its end; reading has to start from the beginning.
  stream.Seek(0);
  ASSERT_TRUE(back[0]->ObjectFromBuffer(&stream));
  seen += " " + size();
  // In order: two readings after loading, the wide picture, its rollback, the cleared bitmap, its
  // rollback, and the second bitmap's form read into the first.
  EXPECT_EQ(seen, "2x2 2x2 3x1 2x2 0x0 2x2 3x1");
}

}  // namespace
}  // namespace gnx
