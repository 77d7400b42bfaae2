// The metadata base: alias, access, identity, copying and the common stored part.
#include "gnx/metadata.h"

#include <gtest/gtest.h>

#include <random>
#include <typeinfo>

#include "metadata_fixture.h"

namespace gnx {
namespace {

using testing::Put;
using testing::PutText;
using testing::ReadStored;
using testing::StoredBytes;
using testing::Text;

// Checks the common part of metadata elements from two sides: against bytes written by hand and on
// live objects. CommonForm spells out the stored bytes that StoredBytes must produce and
// ReadStored must accept, so a changed field order or width fails in both directions. The other
// tests cover alias lookup with its fallback to the name, the transaction record left by an access
// change, comparison, and cloning into nothing, into another element and into a foreign type. The
// tests share no elements, and the alias results depend on the interface language fixed by the
// base fixture.
class MetadataBaseTest : public testing::MetadataTest {};

// The common part of an element without owner and alias.
std::vector<uint8_t> CommonForm(const std::u16string& name, const std::u16string& description,
                                int32_t access, uint32_t tag) {
  // With two empty texts this makes 34 bytes: 5 for each text, 8 for the owner, 4 for access, 4
  // for the tag and 8 for the alias. Each character adds one byte.
  std::vector<uint8_t> out;
  PutText(out, name);
  PutText(out, description);
  // Six zero bytes and the two flag bytes below form one empty 8-byte reference.
  Put(out, 0, 6);
  Put(out, 0x0020, 2);  // the owner is a soft reference
  Put(out, static_cast<uint32_t>(access), 4);
  Put(out, tag, 4);
  Put(out, 0, 8);
  return out;
}

TEST_F(MetadataBaseTest, StoredCommonPartEmptyAndFilled) {
  CAnyMetadata* empty = new CAnyMetadata;
  EXPECT_EQ(StoredBytes(*empty), CommonForm(u"", u"", 0, 0));
  EXPECT_EQ(empty->GetPreferredSize(), 34u);

  CAnyMetadata* filled = new CAnyMetadata;
  *filled->GetName() = u"m_Name";
  *filled->GetDescription() = u"text";
  filled->SetAccess(CAnyMetadata::kPublished);
  // kPublished must be stored as 3. Put writes the low byte first, so the tag becomes D4 C3 B2 A1.
  std::vector<uint8_t> form = CommonForm(u"m_Name", u"text", 3, 0xA1B2C3D4);
  // The tag has no setter: it arrives through the stored form.
  bool atEnd = false;
  // The object already holds the same texts, so reading has to replace them; appended texts would
  // break the byte comparison below.
  ASSERT_TRUE(ReadStored(*filled, form, &atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(filled->GetTag(), 0xA1B2C3D4u);
  EXPECT_EQ(StoredBytes(*filled), form);
  EXPECT_EQ(filled->GetPreferredSize(), form.size());

  CAnyMetadata* back = new CAnyMetadata;
  ASSERT_TRUE(ReadStored(*back, StoredBytes(*filled)));
  EXPECT_EQ(Text(*back->GetName()), u"m_Name");
  EXPECT_EQ(Text(*back->GetDescription()), u"text");
  EXPECT_EQ(back->GetAccess(), CAnyMetadata::kPublished);
  EXPECT_TRUE(back->IsIdentical(filled, false));
  delete empty;
  delete filled;
  delete back;
}

TEST_F(MetadataBaseTest, BrokenStoredFormsAreRefused) {
  // The form has 49 bytes: the fixed 34 plus 4 and 11 characters. Each prefix of 0 to 48 bytes
  // must therefore be refused.
  std::vector<uint8_t> form = CommonForm(u"name", u"description", 2, 9);
  testing::ExpectBrokenFormsReadSafely<CAnyMetadata>(form, 12, 64);
}

TEST_F(MetadataBaseTest, AliasByLanguage) {
  CAnyMetadata element;
  *element.GetName() = u"Name";
  CString text(u"keep");
  // Without the fallback flag a missing alias leaves the caller's text untouched, which the "keep"
  // marker shows.
  element.GetAlias(text, kCurrentLanguage, false);
  EXPECT_EQ(Text(text), u"keep");
  element.GetAlias(text, kCurrentLanguage, true);
  EXPECT_EQ(Text(text), u"Name");

  // Set for another language: the table exists but stays empty, so the name still shows.
  element.SetAlias(CString(u"Имя"), 0);
  EXPECT_TRUE(element.HasAlias());
  element.GetAlias(text, 2, true);
  EXPECT_EQ(Text(text), u"Name");

  // Once the table has an entry, the name no longer steps in: languages 0 and 1 get an empty text
  // that overwrites "keep", although the flag is true. kCurrentLanguage and 2 find the same entry.
  element.SetAlias(CString(u"Display"), 2);
  struct Case {
    TLangID language;
    const char16_t* expect;
  } cases[] = {{kCurrentLanguage, u"Display"}, {2, u"Display"}, {0, u""}, {1, u""}};
  for (const Case& c : cases) {
    CString got(u"keep");
    element.GetAlias(got, c.language, true);
    EXPECT_EQ(Text(got), c.expect) << c.language;
  }
}

TEST_F(MetadataBaseTest, SetAccessRecordsOnlyAChange) {
  CAnyMetadata* element = new CAnyMetadata;
  MarkStored(element);
  testing::FakeTransaction t(2);
  m_Directory.m_All.push_back(&t);
  m_Directory.Begin(&t);
  // A new element is already kPrivate, so this call changes nothing and must not even reach the
  // transaction's check.
  element->SetAccess(CAnyMetadata::kPrivate);
  EXPECT_TRUE(t.m_Modified.empty());
  EXPECT_EQ(t.m_Checks, 0);
  element->SetAccess(CAnyMetadata::kPublic);
  EXPECT_EQ(element->GetAccess(), CAnyMetadata::kPublic);
  ASSERT_EQ(t.m_Modified.size(), 1u);
  EXPECT_EQ(t.m_Modified[0], element);
  m_Directory.End();
  delete element;
}

TEST_F(MetadataBaseTest, Identity) {
  auto make = [](const char16_t* name) {
    CAnyMetadata* e = new CAnyMetadata;
    *e->GetName() = name;
    return e;
  };
  CAnyMetadata* a = make(u"Field");
  EXPECT_TRUE(a->IsIdentical(a, false));
  EXPECT_FALSE(a->IsIdentical(nullptr, false));

  CAnyMetadata* other = make(u"Field");
  *other->GetDescription() = u"another description";
  other->GetOwner() = a;
  EXPECT_TRUE(a->IsIdentical(other, true));  // description and owner are not compared

  CAnyMetadata* cased = make(u"field");
  EXPECT_FALSE(a->IsIdentical(cased, false));

  CAnyMetadata* access = make(u"Field");
  access->SetAccess(CAnyMetadata::kProtected);
  EXPECT_FALSE(a->IsIdentical(access, false));

  CAnyMetadata* tagged = make(u"Field");
  // Name and access equal those of a, so only the tag, 1 against 0, can make the difference.
  ASSERT_TRUE(ReadStored(*tagged, CommonForm(u"Field", u"", 0, 1)));
  EXPECT_FALSE(a->IsIdentical(tagged, false));

  // Equal alias texts in two tables: not the same alias.
  CAnyMetadata* b = make(u"Field");
  // The alias is given to a only now, because the comparisons above need it without one.
  a->SetAlias(CString(u"Shown"), kCurrentLanguage);
  b->SetAlias(CString(u"Shown"), kCurrentLanguage);
  EXPECT_FALSE(a->IsIdentical(b, false));
  for (CAnyMetadata* e : {a, other, cased, access, tagged, b}) delete e;
}

TEST_F(MetadataBaseTest, CloneCopiesTheCommonPart) {
  CNote* note = new CNote;
  *note->GetName() = u"Remark";
  *note->GetDescription() = u"about it";
  note->SetAccess(CAnyMetadata::kPublic);
  note->SetAlias(CString(u"Shown"), kCurrentLanguage);
  // An owner is set so that the check on the copy can show that Clone does not carry it over.
  note->GetOwner() = note;

  EXPECT_EQ(note->Clone(note), note);
  CAnyObject* copy = note->Clone(nullptr);
  ASSERT_NE(copy, nullptr);
  // CNote gets the common Clone, so cloning into nothing yields the base type and not another
  // CNote.
  EXPECT_EQ(typeid(*copy), typeid(CAnyMetadata));
  auto* plain = static_cast<CAnyMetadata*>(copy);
  EXPECT_EQ(Text(*plain->GetName()), u"Remark");
  EXPECT_EQ(Text(*plain->GetDescription()), u"about it");
  EXPECT_EQ(plain->GetAccess(), CAnyMetadata::kPublic);
  CString alias;
  plain->GetAlias(alias, kCurrentLanguage, false);
  EXPECT_EQ(Text(alias), u"Shown");
  EXPECT_FALSE(plain->GetOwner().IsExist());

  // A source without alias leaves the target's own alias.
  CAnyMetadata* source = new CAnyMetadata;
  *source->GetName() = u"Other";
  EXPECT_EQ(source->Clone(plain), plain);
  plain->GetAlias(alias, kCurrentLanguage, false);
  EXPECT_EQ(Text(alias), u"Shown");
  EXPECT_EQ(Text(*plain->GetName()), u"Other");
  // An empty description does overwrite the target's text; only a missing alias is skipped.
  EXPECT_EQ(Text(*plain->GetDescription()), u"");

  CString notMetadata;
  EXPECT_EQ(source->Clone(&notMetadata), nullptr);
  // The note refers to itself, so the reference is dropped while the object still exists.
  note->GetOwner() = nullptr;
  delete note;
  delete plain;
  delete source;
}

}  // namespace
}  // namespace gnx
