/*
 * Checks the stored byte form of libraries, sections and resources against byte vectors built by
 * hand. The expected bytes come from small builders that end in the same common element part. The
 * tests compare them with what an object writes, read them into a new object and write that out
 * again, so a field lost or misplaced in either direction shows as a byte difference. Preferred
 * sizes are held to the same vectors. A last test covers the setters' change recording inside a
 * transaction.
 */
#include <gtest/gtest.h>

#include "gnx/library.h"
#include "gnx/resource.h"
#include "gnx/section.h"
#include "metadata/metadata_fixture.h"

namespace gnx {
namespace {

using testing::Put;
using testing::PutText;
using testing::ReadStored;
using testing::StoredBytes;

class CatalogueForm : public testing::MetadataTest {};

// The common part of an element without description, owner, access, tag or alias.
void PutCommon(std::vector<uint8_t>& out, const std::u16string& name) {
  // Two texts, then 24 fixed bytes (6 + 2 + 16). An empty text still takes 5 bytes, so an unnamed
  // element's common part is 34 bytes.
  PutText(out, name);
  PutText(out, u"");
  Put(out, 0, 6);
  Put(out, 0x0020, 2);  // the owner is a soft reference
  Put(out, 0, 16);
}

// An element reference by identifier: page, block, base, flags.
void PutRef(std::vector<uint8_t>& out, uint16_t page, uint16_t block) {
  // Each reference takes 8 bytes, the figure the resource size sum below relies on.
  Put(out, page, 2);
  Put(out, block, 2);
  Put(out, 0, 4);
}

// With filled false every field is zero or empty, which must equal what a newly made library
// stores.
std::vector<uint8_t> LibraryForm(bool filled) {
  std::vector<uint8_t> out;
  // All six values differ, so two fields read in swapped order fail the getter checks.
  const uint32_t numbers[6] = {0x400000, 0x5A5A0001, 0xC0FFEE, 0x1234, 0x88, 0x10000};
  for (uint32_t n : numbers) Put(out, filled ? n : 0, 4);
  out.push_back(filled ? 1 : 0);  // debugging
  out.push_back(0);               // delay-loaded
  Put(out, 0, 8);                 // path
  Put(out, 0, 4);                 // resources
  // The count must match the number of references written next, or everything after them is read
  // from the wrong place.
  Put(out, filled ? 2 : 0, 4);    // libraries
  if (filled) {
    PutRef(out, 7, 1);
    PutRef(out, 7, 2);
  }
  Put(out, 0, 4);   // classes
  Put(out, 0, 24);  // three versions
  PutCommon(out, filled ? u"GNXForms.dll" : u"");
  return out;
}

TEST_F(CatalogueForm, LibraryStoredForm) {
  auto* empty = new CLibrary;
  const std::vector<uint8_t> blank = LibraryForm(false);
  EXPECT_EQ(StoredBytes(*empty), blank);
  EXPECT_EQ(empty->GetPreferredSize(), blank.size());
  // The fixed part is 24 bytes of numbers, 2 flags, 8 of path and 24 of versions, 58 in all; with
  // 12 for the arrays, 10 for two empty texts and 24 more, the blank form is 104 bytes.
  EXPECT_EQ(blank.size(), CLibrary::kOwnFixedSize + 3 * 4 + 2 * 5 + 24);  // + three empty arrays + common part

  const std::vector<uint8_t> form = LibraryForm(true);
  auto* back = new CLibrary;
  bool atEnd = false;
  ASSERT_TRUE(ReadStored(*back, form, &atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(back->GetBaseAddress(), 0x400000u);
  EXPECT_EQ(back->GetTimestamp(), 0x5A5A0001u);
  EXPECT_EQ(back->GetChecksum(), 0xC0FFEEu);
  EXPECT_EQ(back->GetCodeSize(), 0x1234u);
  EXPECT_EQ(back->GetDataSize(), 0x88u);
  EXPECT_EQ(back->GetStackSize(), 0x10000u);
  EXPECT_TRUE(back->IsDebugging());
  EXPECT_FALSE(back->IsDelayLoaded());
  EXPECT_EQ(back->GetLibraries()->GetCount(), 2u);
  // Writing the object back also covers what no getter above checks, such as the two references'
  // identifiers.
  EXPECT_EQ(StoredBytes(*back), form);
  EXPECT_EQ(back->GetPreferredSize(), form.size());
  testing::ExpectBrokenFormsReadSafely<CLibrary>(form, 131, 200);
  delete empty;
  delete back;
}

std::vector<uint8_t> SectionForm() {
  std::vector<uint8_t> out;
  Put(out, 0x200, 4);
  Put(out, 0x1040, 4);
  Put(out, 16, 4);
  PutText(out, u"Code");
  // The three ones are the cached, pageable and writeable flags set in the test; the zeros are
  // shared and readable.
  for (uint8_t flag : {0, 1, 1, 0, 1}) out.push_back(flag);
  PutCommon(out, u".text");
  return out;
}

TEST_F(CatalogueForm, SectionStoredForm) {
  auto* section = new CSection;
  section->GetName()->SetBuffer(u".text");
  section->GetType()->SetBuffer(u"Code");
  section->SetSize(0x200);
  section->SetAddress(0x1040);
  section->SetAlignment(16);
  section->SetCached(true);
  section->SetPageable(true);
  section->SetWriteable(true);
  const std::vector<uint8_t> form = SectionForm();
  EXPECT_EQ(StoredBytes(*section), form);
  EXPECT_EQ(section->GetPreferredSize(), form.size());
  // 17 fixed bytes (three numbers and five flags), 9 for "Code", 10 for ".text", 5 for an empty
  // text and 24 make 65.
  EXPECT_EQ(form.size(), CSection::kOwnFixedSize + (5 + 4) + (5 + 5) + 5 + 24);  // + kind + common part

  auto* back = new CSection;
  bool atEnd = false;
  ASSERT_TRUE(ReadStored(*back, form, &atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(back->GetAddress(), 0x1040u);
  EXPECT_TRUE(back->IsCached() && back->IsPageable() && back->IsWriteable());
  EXPECT_FALSE(back->IsShared() || back->IsReadable());
  EXPECT_EQ(StoredBytes(*back), form);
  testing::ExpectBrokenFormsReadSafely<CSection>(form, 132, 120);
  delete section;
  delete back;
}

TEST_F(CatalogueForm, ResourceStoredForm) {
  std::vector<uint8_t> form;
  Put(form, 0x30, 4);
  Put(form, 0x400, 4);
  Put(form, 1, 4);
  PutRef(form, 9, 3);
  PutCommon(form, u"Bitmap");

  // No setter is used here: the object is filled from the bytes alone.
  auto* back = new CResource;
  bool atEnd = false;
  ASSERT_TRUE(ReadStored(*back, form, &atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(back->GetOffset(), 0x30u);
  EXPECT_EQ(back->GetSize(), 0x400u);
  EXPECT_EQ(back->GetResources()->GetCount(), 1u);
  EXPECT_EQ(StoredBytes(*back), form);
  EXPECT_EQ(back->GetPreferredSize(), form.size());
  EXPECT_EQ(form.size(), CResource::kOwnFixedSize + (4 + 8) + (5 + 6) + 5 + 24);  // + one-element array + common
  testing::ExpectBrokenFormsReadSafely<CResource>(form, 133, 120);
  delete back;
}

// A setter that finds the value unchanged opens no change guard.
TEST_F(CatalogueForm, SettersRecordOnlyChanges) {
  auto* section = new CSection;
  auto* resource = new CResource;
  testing::FakeTransaction t(3);
  m_Directory.m_All.push_back(&t);
  MarkStored(section);
  MarkStored(resource);
  section->GetObjectID()->SetPageID(1);
  resource->GetObjectID()->SetPageID(2);
  m_Directory.Begin(&t);
  // Both fields already hold 0 in a new object, so these calls change nothing and the transaction
  // must not even be asked.
  section->SetAlignment(0);
  resource->SetOffset(0);
  EXPECT_EQ(t.m_Checks, 0);
  // Now each value differs, and each object is recorded as modified.
  section->SetAlignment(8);
  resource->SetOffset(8);
  EXPECT_EQ(t.m_Modified.size(), 2u);
  m_Directory.End();
}

}  // namespace
}  // namespace gnx
