// The kernel's own catalogue entry is connected at every start before the kernel's
// classes are registered. When its image changed since the entry was written (a new
// build, or an entry written where the image could not be read) the start refreshes
// it, and an import the catalogue does not list yet must still get its entry.
#include <gtest/gtest.h>

#include "gnx/library.h"
#include "gnx/library_list.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxsys/library.h"

namespace gnx {
namespace {

constexpr char16_t kKernel[] = u"gnxkernel.dll";
// Imported by the kernel alone among the program's libraries.
constexpr char16_t kKernelsOwnImport[] = u"liblzo2.so.2";

using KernelEntryRefreshTest = testing::StartedKernelTest;

TEST_F(KernelEntryRefreshTest, AnOutdatedKernelEntryIsRefreshedAtStartAndListsANewImport) {
  CLibrary* kernel = FindListedLibrary(CString(kKernel));
  CLibrary* import = FindListedLibrary(CString(kKernelsOwnImport));
  ASSERT_NE(kernel, nullptr);
  ASSERT_NE(import, nullptr);
  const uint32_t timestamp = kernel->GetTimestamp();
  {
    // The entry as another image left it, and the import no longer listed.
    gnxsys::CLibrary other;
    other.Connect(u"GNXSystem.dll");
    ASSERT_TRUE(other.IsConnected());
    CTransactor scope(Client()->GetDefaultTransaction());
    ASSERT_TRUE(kernel->Refresh(&other));
    GetLibraryList()->GetLibraries()->Remove(import);
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  ASSERT_EQ(FindListedLibrary(CString(kKernelsOwnImport)), nullptr);

  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    ASSERT_TRUE(Restart());
    kernel = FindListedLibrary(CString(kKernel));
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->GetTimestamp(), timestamp);
    EXPECT_NE(FindListedLibrary(CString(kKernelsOwnImport)), nullptr);
  }
}

}  // namespace
}  // namespace gnx
