// The library's classes as a started kernel holds them once the library is connected
// through the catalogue: their order, texts and parents, and objects made by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnx/class.h"
#include "gnx/library.h"
#include "gnx/ptr.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnxforms/combo_box.h"
#include "gnxforms/dialog.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/label.h"
#include "gnxforms/size.h"
#include "gnxforms/text_ctrl.h"
#include "gnxforms/tree_ctrl.h"
#include "gnxforms/window.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

// The library's class table.
struct TClassRow {
  const char* m_Name;
  const char* m_Title;
  const char* m_Description;
  const char* m_Package;
  const char* m_Module;
  const char* m_Parent;
  // A row set to false is left out of the ordered comparison and must not be found by name either.
  bool m_Registered;
  // Gets the object from CreateInstance() as its base type and answers whether it is of the row's
  // class and in its freshly constructed state.
  bool (*m_IsMadeRight)(CAnyObject* made);
};

// Instantiated for each window class in the table that needs no closer check. The dynamic_cast
// gives null when the wrong type was made, so a mix-up fails the expectation instead of crashing.
// A zero handle means that making the object created no platform window.
template <class T>
bool IsWindowless(CAnyObject* made) {
  auto* window = dynamic_cast<T*>(made);
  return window && window->GetHandle() == 0;
}

// A size has no window handle to look at, so its two extents are checked instead.
bool IsEmptySize(CAnyObject* made) {
  auto* size = dynamic_cast<CSize*>(made);
  return size && size->GetWidth() == 0 && size->GetHeight() == 0;
}

// Made by name: both headers on, no rows or columns.
bool IsEmptyGrid(CAnyObject* made) {
  auto* grid = dynamic_cast<CGridCtrl*>(made);
  return grid && grid->GetHandle() == 0 && grid->HasRowHeader() && grid->HasColHeader() &&
         grid->GetRowCount() == 0 && grid->GetColumnCount() == 0;
}

constexpr const char* kDomain = "gnx.extension.domain";
constexpr const char* kModule = "gnxwindow";

// The order of the rows matters: row i is compared with the library's class at position i, so a
// new class has to be entered where it is registered. Empty texts are expectations too: CDialog
// and CSize must carry empty strings, and their empty package also means that no makers are named
// on them.
const TClassRow kTable[] = {
    {"CWindow", "Window", "Базовый класс для всех окон и элементов управления GUI", kDomain, kModule, "CAnyObject",
     true, IsWindowless<CWindow>},
    {"CTextCtrl", "TextCtrl", "Класс для создания текстового элемента интерфейса пользователя", kDomain, kModule,
     "CWindow", true, IsWindowless<CTextCtrl>},
    {"CTextLabel", "TextLabel", "Класс для создания нередактируемых надписей", kDomain, kModule, "CWindow", true,
     IsWindowless<CTextLabel>},
    {"CImageLabel", "ImageLabel", "Класс для создания нередактируемых надписей", kDomain, kModule, "CWindow", true,
     IsWindowless<CImageLabel>},
    {"CComboBox", "ComboBox", "Класс для создания элемента управления типа combo box", kDomain, kModule, "CWindow",
     true, IsWindowless<CComboBox>},
    {"CGridCtrl", "CGridCtrl", "CGridCtrl", kDomain, kModule, "CWindow", true, IsEmptyGrid},
    {"CTreeCtrl", "TreeCtrl", "Класс для создания элемента управления типа tree control", kDomain, kModule,
     "CWindow", true, IsWindowless<CTreeCtrl>},
    {"CDialog", "", "", "", "", "CWindow", true, IsWindowless<CDialog>},
    {"CSize", "", "", "", "", "CAnyDomain", true, IsEmptySize},
};

// The pointers lead into kTable, which lives as long as the program, so callers may keep them
// across a restart. Table order is preserved.
std::vector<const TClassRow*> RegisteredRows() {
  std::vector<const TClassRow*> rows;
  for (const TClassRow& row : kTable)
    if (row.m_Registered) rows.push_back(&row);
  return rows;
}

// A missing string reads as "(none)" and not as "", so a row with an empty text is met only by a
// string that is present and empty.
std::string Text(const CString* text) { return text ? platform::ToUtf8(text->GetBuffer()) : "(none)"; }

class FormsRegistrationTest : public testing::StartedKernelTest {
 protected:
  // The library's classes after connecting it through the catalogue.
  CArray<CClass>* ConnectedClasses() {
    // The library is looked up and connected anew on each call, so the result belongs to the
    // kernel running at that moment and must be fetched again after Restart().
    CLibrary* library = Server()->GetLibrary(CString(u"GNXForms.dll"));
    // The ASSERT macros cannot be used in a function that returns a value, so a missing library is
    // reported as null and the caller asserts on it.
    if (!library) return nullptr;
    library->Connect();
    return library->GetClasses();
  }
};

TEST_F(FormsRegistrationTest, ClassesStandInTableOrderWithTheirTextsOnEveryStart) {
  const std::vector<const TClassRow*> rows = RegisteredRows();
  // Kept outside the loop so that the indices of the first start can be compared with those after
  // the restart.
  std::vector<uint16_t> first_indices;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "after a restart");
    if (start == 1) { ASSERT_TRUE(Restart()); }
    CArray<CClass>* classes = ConnectedClasses();
    ASSERT_NE(classes, nullptr);
    // An assertion, because the loop below takes its bounds from the table: with equal counts
    // GetAt(i) stays in range, and a surplus class fails here.
    ASSERT_EQ(classes->GetCount(), rows.size());
    std::vector<uint16_t> indices;
    for (uint32_t i = 0; i < rows.size(); ++i) {
      const TClassRow& row = *rows[i];
      SCOPED_TRACE(row.m_Name);
      CClass* c = classes->GetAt(i);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(Text(c->GetName()), row.m_Name);
      EXPECT_EQ(Text(c->GetTitle()), row.m_Title);
      EXPECT_EQ(Text(c->GetDescription()), row.m_Description);
      EXPECT_EQ(Text(c->GetPackage()), row.m_Package);
      EXPECT_EQ(Text(c->GetModule()), row.m_Module);
      // Stops the test here when there is no parent, since the next line dereferences it.
      ASSERT_NE(c->GetParent(), nullptr);
      EXPECT_EQ(Text(c->GetParent()->GetName()), row.m_Parent);
      CVersion* version = c->GetVersion();
      EXPECT_EQ(platform::ToUtf8(version->GetVersion().GetBuffer()), "1.0.0");
      EXPECT_TRUE(version->GetPlatform()->IsEmpty());
      // The makers are named on the classes of the package, and on no other.
      const bool named = *row.m_Package != 0;
      // The comparison works both ways: with a package all four texts must be filled, without one
      // all four must be empty. A failure prints the text that was found.
      for (CString* maker : {version->GetDesigner(), version->GetCreator(), version->GetCopyright(),
                             version->GetContactInfo()})
        EXPECT_EQ(!maker->IsEmpty(), named) << Text(maker);
      // Compares pointers: the lookup by name has to give the very class object that stands in the
      // library's array, not an equal one.
      EXPECT_EQ(Server()->FindClass(CString(platform::FromUtf8(row.m_Name).c_str()), true), c);
      // Registration order is class-table order: the indices follow one another.
      indices.push_back(c->GetClassIDIndex());
      // The first row has no predecessor. If it has index n, the nine rows take n to n + 8. The
      // sum is computed as int, so a wrap from 65535 to 0 would fail.
      if (i > 0) { EXPECT_EQ(indices[i], indices[i - 1] + 1); }
    }
    // The first pass only records; the second requires the same indices, so a class keeps its
    // index over a restart.
    if (start == 0)
      first_indices = indices;
    else
      EXPECT_EQ(indices, first_indices);
  }
  for (const TClassRow& row : kTable)
    if (!row.m_Registered) {
      EXPECT_EQ(Server()->FindClass(CString(platform::FromUtf8(row.m_Name).c_str()), true), nullptr) << row.m_Name;
    }
}

TEST_F(FormsRegistrationTest, EachClassIsMadeByNameAsItsConstructorMakesIt) {
  // Called to connect the library before the lookups by name; the array itself is only checked for
  // null.
  ASSERT_NE(ConnectedClasses(), nullptr);
  for (const TClassRow* row : RegisteredRows()) {
    SCOPED_TRACE(row->m_Name);
    CClass* c = Server()->FindClass(CString(platform::FromUtf8(row->m_Name).c_str()), true);
    ASSERT_NE(c, nullptr);
    CPtr<CAnyObject> made(c->CreateInstance());
    ASSERT_NE(made.Get(), nullptr);
    // The object must name as its class the same CClass that made it, which ties the instance to
    // the registered entry.
    EXPECT_EQ(made->GetClass(), c);
    // The row's own check runs on the base pointer, so it also proves that the name led to the
    // right C++ type.
    EXPECT_TRUE(row->m_IsMadeRight(made.Get()));
    made.Remove();
  }
}

}  // namespace
}  // namespace gnx
