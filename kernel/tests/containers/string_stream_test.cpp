// Strings written to and read from streams.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gnx/stream.h"
#include "gnx/string.h"
#include "object_fixture.h"

namespace gnx {
namespace {

class StringStreamTest : public testing::KernelTest {};

std::vector<uint8_t> BytesOf(const CStream& s) {
  const auto* p = static_cast<const uint8_t*>(s.GetBuffer());
  return p ? std::vector<uint8_t>(p, p + s.GetSize()) : std::vector<uint8_t>();
}

TEST_F(StringStreamTest, GoldenFormsThroughTheStream) {
  // A form is a four-byte count of UTF-16 units, a byte telling the encoding (0 for one byte per
  // unit, 1 for two) and the text without a terminator. The last case has 2 units and so 5 + 4 = 9
  // bytes.
  struct Case {
    const char16_t* text;
    std::vector<uint8_t> form;
  } cases[] = {
      {u"", {0, 0, 0, 0, 0}},
      {u"Ab", {2, 0, 0, 0, 0, 0x41, 0x62}},
      {u"\u00E9\u20AC", {2, 0, 0, 0, 1, 0xE9, 0x00, 0xAC, 0x20}},  // not in it: UTF-16
  };
  for (auto& c : cases) {
    CString text(c.text);
    CStream s;
    s.WriteU8(0x77);  // the form goes where the stream stands
    EXPECT_TRUE(text.ObjectToBuffer(&s));
    std::vector<uint8_t> expect = {0x77};
    expect.insert(expect.end(), c.form.begin(), c.form.end());
    EXPECT_EQ(BytesOf(s), expect);
    EXPECT_EQ(text.GetPreferredSize(), c.form.size());
    s.Seek(1);
    // The old text must be replaced even by the empty string, so the target does not start empty.
    CString back(u"old");
    EXPECT_TRUE(back.ObjectFromBuffer(&s));
    EXPECT_TRUE(back.IsEqual(c.text, true));
    EXPECT_TRUE(s.IsEnd());
  }
}

TEST_F(StringStreamTest, BrokenFormsLeaveTheTextAlone) {
  CString source(u"\u00E9tude");
  CStream s;
  source.ObjectToBuffer(&s);
  std::vector<uint8_t> form = BytesOf(s);
  auto feed = [](const std::vector<uint8_t>& bytes, CString& target) {
    CStream in;
    in.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    in.Seek(0);
    return target.ObjectFromBuffer(&in);
  };
  // A new target for each cut shows that no prefix, however close to complete, changes the text.
  for (size_t cut = 0; cut < form.size(); ++cut) {
    CString target(u"keep");
    EXPECT_FALSE(feed(std::vector<uint8_t>(form.begin(), form.begin() + cut), target)) << cut;
    EXPECT_TRUE(target.IsEqual(u"keep", true));
  }
  // Claims 0x7FFFFFFF two-byte units but supplies two bytes. The full size with its 5-byte head
  // would be 0x100000003, which does not fit 32 bits, so a wrapped sum would look like 3.
  std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0x41, 0};
  CString target(u"keep");
  EXPECT_FALSE(feed(huge, target));
  EXPECT_TRUE(target.IsEqual(u"keep", true));
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = form;
    bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    // Every fourth round is cut short as well, so a flipped count can meet missing data.
    if (round % 4 == 0) bytes.resize(random() % bytes.size());
    CString any;
    if (feed(bytes, any)) {
      // An accepted text needs at most the 5-byte head and two bytes per unit.
      EXPECT_LE(any.GetPreferredSize(), 5 + 2 * any.GetLength());
    }
  }
}

// Texts short and long (past what a read keeps on the stack), in both stored forms,
// come back whole; passing over a form, whole or cut anywhere, answers as reading it
// does and leaves the stream where the read leaves it.
TEST_F(StringStreamTest, SkippingAFormAgreesWithReadingIt) {
  // Every seventh unit of the first text and every fifth of the second are then replaced, so that
  // different characters mix within one long text.
  std::u16string longBytes(300, u'\u0416'), longUnits(300, u'\u20AC');
  for (size_t i = 0; i < longBytes.size(); i += 7) longBytes[i] = u'a' + i % 26;
  for (size_t i = 0; i < longUnits.size(); i += 5) longUnits[i] = u'\u00E9';
  const std::u16string texts[] = {u"", u"Ab", u"\u00E9\u20AC", longBytes, longUnits};
  for (const std::u16string& text : texts) {
    CString source(text.c_str());
    CStream s;
    source.ObjectToBuffer(&s);
    const std::vector<uint8_t> form = BytesOf(s);
    std::vector<std::vector<uint8_t>> feeds;
    // Runs up to and including the full length, so feeds[f] holds exactly f bytes and f ==
    // form.size() is the whole form. The check below relies on this order, and the oversized form
    // must therefore come after the loop.
    for (size_t cut = 0; cut <= form.size(); ++cut) feeds.emplace_back(form.begin(), form.begin() + cut);
    feeds.push_back({0xFF, 0xFF, 0xFF, 0x7F, 1, 0x41, 0});  // more units than a text holds
    for (size_t f = 0; f < feeds.size(); ++f) {
      const std::vector<uint8_t>& bytes = feeds[f];
      // Reading and skipping both move the position, so each gets its own stream over the same
      // bytes.
      CStream read, skip;
      for (CStream* in : {&read, &skip}) {
        in->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        in->Seek(0);
      }
      CString back(u"old");
      const bool whole = back.ObjectFromBuffer(&read);
      EXPECT_EQ(CString::SkipStoredForm(&skip), whole) << text.size() << " " << bytes.size();
      // Must hold after a failure too, so a caller can swap one operation for the other without
      // finding the stream elsewhere.
      EXPECT_EQ(skip.GetPosition(), read.GetPosition()) << text.size() << " " << bytes.size();
      EXPECT_EQ(whole, f == form.size()) << text.size() << " " << bytes.size();  // the uncut form only
      if (whole) {
        EXPECT_TRUE(back.IsEqual(text.c_str(), true)) << text.size();
      }
    }
  }
}

}  // namespace
}  // namespace gnx
