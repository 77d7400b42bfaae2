// Package trees by dotted paths, and the database root with its stored form.
#include "gnx/package.h"

#include <gtest/gtest.h>

#include "gnx/database.h"
#include "metadata_fixture.h"

namespace gnx {
namespace {

using testing::Put;
using testing::PutText;
using testing::ReadStored;
using testing::StoredBytes;
using testing::Text;

// Builds package trees and database roots by hand and checks how dotted paths are resolved and how
// both kinds of object are turned into bytes and read back. A path is walked from the root segment
// by segment; a flag decides whether absent packages are made or the search ends with null. The
// stored-form test writes the expected bytes itself, compares them with what the object writes,
// then reads them into a second object. A tree is freed by deleting its root, so packages, notes
// and databases attached to it get no delete of their own.
class PackageTest : public testing::MetadataTest {};

TEST_F(PackageTest, DottedPaths) {
  CPackage* root = new CPackage;
  EXPECT_EQ(root->GetPackage(CString(u""), false), root);
  EXPECT_EQ(root->GetPackage(CString(u""), true), root);

  EXPECT_EQ(root->GetPackage(CString(u"gnx.codecs"), false), nullptr);
  EXPECT_EQ(root->GetPackages()->GetCount(), 0u);  // nothing made on the way
  CPackage* codecs = root->GetPackage(CString(u"gnx.codecs"), true);
  ASSERT_NE(codecs, nullptr);
  CPackage* gnx = root->GetPackages()->GetAt(0);
  EXPECT_EQ(Text(gnx->GetNameText()), u"gnx");
  EXPECT_EQ(gnx->GetAccess(), CAnyMetadata::kPublic);
  EXPECT_EQ(codecs->GetAccess(), CAnyMetadata::kPublic);
  EXPECT_EQ(codecs->GetOwner().Get(), gnx);
  EXPECT_EQ(Text(codecs->GetPackageName()), u"gnx.codecs");
  CString inscription;
  EXPECT_TRUE(codecs->GetInscription(inscription));
  EXPECT_EQ(Text(inscription), u"gnx.codecs");

  CPackage* ab = root->GetPackage(CString(u"a.b"), true);
  // The path is kept in a variable, unlike the literals above, so that the test can look at it
  // again after the call.
  CString path(u"A.B");
  EXPECT_EQ(root->GetPackage(path, false), ab);  // segments ignore case
  EXPECT_EQ(Text(path), u"A.B");                  // the argument is not changed

  // The leading # is no part of the name: it makes the new package private. A later search
  // therefore uses plain x and still finds the private package.
  CPackage* hidden = root->GetPackage(CString(u"#x"), true);
  EXPECT_EQ(Text(hidden->GetNameText()), u"x");
  EXPECT_EQ(hidden->GetAccess(), CAnyMetadata::kPrivate);
  EXPECT_EQ(root->GetPackage(CString(u"x"), false), hidden);

  CPackage* blank = root->GetPackage(CString(u"gnx..y"), true);  // an empty segment names a package
  EXPECT_EQ(Text(blank->GetOwner().Get()->GetNameText()), u"");
  EXPECT_EQ(root->GetPackage(CString(u"gnx..y"), false), blank);

  // A path of more segments than the walk allows is refused.
  std::u16string longPath = u"p";
  // The loop adds 1000 segments to the first, giving 1001. The path is refused as a whole:
  // although the create flag is set, not even the first package p is left behind, as the search
  // after it shows.
  for (int i = 0; i < 1000; ++i) longPath += u".p";
  EXPECT_EQ(root->GetPackage(CString(longPath.c_str()), true), nullptr);
  EXPECT_EQ(root->GetPackage(CString(u"p"), false), nullptr);

  // FindObject gives the dotted name of the package that holds the object.
  CNote* note = new CNote;
  codecs->GetObjects()->Append(note);
  // The old text shows that FindObject overwrites its output when it succeeds; the search for an
  // unattached note further on shows that it empties the output when it fails.
  CString where(u"stale");
  EXPECT_TRUE(root->FindObject(note, where));
  EXPECT_EQ(Text(where), u"gnx.codecs");
  CNote* lost = new CNote;
  EXPECT_FALSE(root->FindObject(lost, where));
  EXPECT_EQ(Text(where), u"");
  // This note was never appended to a package, so deleting the root would not free it.
  delete lost;
  delete root;
}

TEST_F(PackageTest, StoredForms) {
  CPackage* package = new CPackage;
  *package->GetName() = u"gnx";
  std::vector<uint8_t> form;
  Put(form, 0, 4);  // no objects
  Put(form, 0, 4);  // no packages
  PutText(form, u"gnx");
  PutText(form, u"");
  Put(form, 0, 6);
  Put(form, 0x0020, 2);
  Put(form, 0, 16);
  EXPECT_EQ(StoredBytes(*package), form);
  EXPECT_EQ(package->GetPreferredSize(), form.size());
  CPackage* back = new CPackage;
  ASSERT_TRUE(ReadStored(*back, form));
  EXPECT_EQ(Text(back->GetNameText()), u"gnx");
  testing::ExpectBrokenFormsReadSafely<CPackage>(form, 122, 80);

  CDatabase* database = new CDatabase;
  database->SetName(CString(u"Basic Maps"));
  std::vector<uint8_t> dbForm;
  // Description, version, class package, object package, nested databases: told apart
  // by their block numbers.
  for (uint16_t block = 1; block <= 5; ++block) {
    // One reference takes 2 + 2 + 4 = 8 bytes, so the five fill 40 bytes ahead of the name. With
    // different block numbers, two references read or written in swapped order would change the
    // bytes.
    Put(dbForm, 0x10, 2);
    Put(dbForm, block, 2);
    Put(dbForm, 0, 4);
  }
  PutText(dbForm, u"Basic Maps");
  PutText(dbForm, u"");
  Put(dbForm, 0, 6);
  Put(dbForm, 0x0020, 2);
  Put(dbForm, 0, 16);
  CDatabase* read = new CDatabase;
  // Starts false, so the check below passes only if ReadStored sets it.
  bool atEnd = false;
  ASSERT_TRUE(ReadStored(*read, dbForm, &atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(Text(*read->GetName()), u"Basic Maps");
  EXPECT_EQ(read->GetPreferredSize(), dbForm.size());
  EXPECT_EQ(StoredBytes(*read), dbForm);  // the five references in their order
  testing::ExpectBrokenFormsReadSafely<CDatabase>(dbForm, 123, 100);

  database->DoInitialize();
  EXPECT_EQ(database->GetClassPackage()->GetAccess(), CAnyMetadata::kPublic);
  EXPECT_EQ(database->GetObjectPackage()->GetAccess(), CAnyMetadata::kPublic);
  for (CAnyMetadata* m : std::initializer_list<CAnyMetadata*>{package, back, database, read}) delete m;
}

TEST_F(PackageTest, NestedDatabases) {
  CDatabase* root = new CDatabase;
  CDatabase* a = new CDatabase;
  a->SetName(CString(u"a"));
  root->GetDatabases()->Append(a);
  // The capital letter shows that database names, like package segments, are matched without
  // regard to case.
  CString path(u"A");
  EXPECT_EQ(root->GetDatabase(path), a);
  EXPECT_EQ(root->GetDatabase(CString(u"")), root);
  CString ab(u"a.b");
  // Database a exists but has no b inside it. The search answers null for the whole path rather
  // than the part it could resolve.
  EXPECT_EQ(root->GetDatabase(ab), nullptr);
  EXPECT_EQ(Text(ab), u"a.b");
  delete root;
}

}  // namespace
}  // namespace gnx
