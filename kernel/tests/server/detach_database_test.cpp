// Detaching a database on a started kernel: the transaction that detaches it commits,
// with whatever else it changed, and the file attaches again with its objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnx/array.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

constexpr uint16_t kExtraBase = 77;

class DetachDatabaseTest : public testing::StartedKernelTest {
 protected:
  CArray<CAnyObject>* Objects(uint16_t base) { return Server()->GetDatabase(base)->GetObjectPackage()->GetObjects(); }
  static std::vector<std::string> Texts(CArray<CAnyObject>* objects) {
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < objects->GetCount(); ++i)
      if (auto* text = dynamic_cast<CString*>(objects->GetAt(i))) texts.push_back(platform::ToUtf8(text->GetBuffer()));
    return texts;
  }
};

// Letting go of the root changes an object of the database that leaves the list: the
// commit must still find where that object goes, or it fails whole and takes the other
// changes of the transaction with it.
TEST_F(DetachDatabaseTest, TheDetachingTransactionCommitsAndTheFileAttachesAgain) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(u"extra"), nullptr, nullptr, kExtraBase));
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    Objects(kExtraBase)->Append(new CString(u"kept"));
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  const size_t systemTexts = Texts(Objects(0)).size();
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    ASSERT_TRUE(Server()->DetachDatabase(CString(u"extra")));
    Objects(0)->Append(new CString(u"beside"));
  }
  EXPECT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  EXPECT_EQ(Server()->GetDatabaseProxy(CString(u"extra")), nullptr);

  ASSERT_TRUE(Restart());
  const std::vector<std::string> system = Texts(Objects(0));
  ASSERT_EQ(system.size(), systemTexts + 1);
  EXPECT_EQ(system.back(), "beside");
  ASSERT_TRUE(Server()->AttachDatabase(CString(u"extra"), nullptr, nullptr));
  ASSERT_NE(Server()->GetDatabase(kExtraBase), nullptr);
  EXPECT_EQ(platform::ToUtf8(Server()->GetDatabase(kExtraBase)->GetName()->GetBuffer()), "extra");
  EXPECT_EQ(Texts(Objects(kExtraBase)), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace gnx
