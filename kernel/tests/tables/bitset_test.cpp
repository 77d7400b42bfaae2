// CBitset: a fixed-seed model run against std::vector<bool> at counts around word
// boundaries, the edge cases of sizing, copying, logic, comparing and text forms, the
// stored form as golden bytes with broken forms refused, and the change guards.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../metadata/metadata_fixture.h"
#include "gnx/bitset.h"
#include "gnx/string.h"
#include "gnxsys/exception.h"
#include "gnxsys/info.h"
#include "gnxsys/message_record.h"

namespace gnx {
namespace {

using BitsetTest = testing::MetadataTest;
using Model = std::vector<bool>;

// Positions 0 .. count - 1 as "0" and "1" from position 0 up.
std::string Bits(const CBitset& bits) {
  std::string out;
  for (uint32_t i = 0; i < bits.GetCount(); ++i) out += bits.GetBit(i) ? '1' : '0';
  return out;
}
std::string Bits(const Model& model) {
  std::string out;
  for (bool b : model) out += b ? '1' : '0';
  return out;
}
CBitset Make(const std::string& bits) {
  CBitset out(static_cast<uint32_t>(bits.size()));
  for (size_t i = 0; i < bits.size(); ++i) out.SetBit(static_cast<uint32_t>(i), bits[i] == '1');
  return out;
}
Model Random(std::mt19937& random, size_t count) {
  Model m(count);
  for (size_t i = 0; i < count; ++i) m[i] = random() % 2;
  return m;
}
CBitset Make(const Model& model) { return Make(Bits(model)); }

// Everything a reader can see of the value: bits, count, stored size, counting,
// searching and comparing with a copy of the model.
void ExpectSame(CBitset& bits, const Model& model, const std::string& step) {
  SCOPED_TRACE(step);
  ASSERT_EQ(bits.GetCount(), model.size());
  EXPECT_EQ(Bits(bits), Bits(model));
  uint32_t ones = 0;
  for (bool b : model) ones += b;
  EXPECT_EQ(bits.GetOneCount(), ones);
  EXPECT_EQ(bits.GetZeroCount(), model.size() - ones);
  // Exactly the words the count needs.
  EXPECT_EQ(testing::StoredBytes(bits).size(), 4 + (model.size() + 63) / 64 * 8 + 5);
  uint32_t at = 12345;
  bool found = bits.FindNext(true, 0, at);
  size_t first = 0;
  while (first < model.size() && !model[first]) ++first;
  EXPECT_EQ(found, first < model.size());
  if (!model.empty()) {
    EXPECT_EQ(at, first);
  }
  // The last one and the last zero, searched backward from the end across the words.
  for (bool value : {true, false}) {
    if (model.empty()) break;
    size_t last = model.size();
    while (last > 0 && model[last - 1] != value) --last;
    at = 12345;
    EXPECT_EQ(bits.FindPrevious(value, static_cast<uint32_t>(model.size() - 1), at), last > 0) << value;
    EXPECT_EQ(at, last > 0 ? last - 1 : 0) << value;
  }
  CBitset same = Make(model);
  EXPECT_EQ(bits.Compare(&same), 0);
  EXPECT_EQ(same.Compare(&bits), 0);
}

TEST_F(BitsetTest, ModelRunAtWordBoundaries) {
  std::mt19937 random(2107);
  const uint32_t starts[] = {1, 63, 64, 65, 127, 128, 129};
  for (uint32_t start : starts) {
    Model model = Random(random, start);
    CBitset bits = Make(model);
    for (int step = 0; step < 160; ++step) {
      // Counts stay around the boundaries: growth and shrinkage keep within 0 .. 200.
      uint32_t count = static_cast<uint32_t>(model.size());
      uint32_t pos = count ? random() % count : 0;
      std::string name = std::to_string(start) + "/" + std::to_string(step) + " ";
      switch (random() % 14) {
        case 0: {
          bool v = random() % 2;
          bits.SetBit(pos, v);
          if (count) model[pos] = v;
          name += "SetBit";
          break;
        }
        case 1: {
          bool v = random() % 2;
          if (count < 200) {
            bits.AppendBit(v);
            model.push_back(v);
          }
          name += "AppendBit";
          break;
        }
        case 2: {
          bool v = random() % 2;
          if (count < 200) {
            bits.InsertBit(pos, v);
            model.insert(model.begin() + pos, v);
          }
          name += "InsertBit";
          break;
        }
        case 3:
          if (count > 1) {
            bits.DeleteBit(pos);
            model.erase(model.begin() + pos);
          }
          name += "DeleteBit";
          break;
        case 4: {
          uint32_t n = 1 + random() % 200;
          bool fill = random() % 2;
          bits.Resize(n, fill);
          model.resize(n, fill);
          name += "Resize " + std::to_string(n);
          break;
        }
        case 5: {
          // Whole-word fills and flips, then growth: the stored bits above the old count
          // must not show.
          bool v = random() % 2;
          if (random() % 2) {
            bits.SetBits(v);
            if (count) model.assign(count, v);
          } else {
            bits.UnaryNOT();
            model.flip();
          }
          if (count >= 190) break;
          switch (random() % 3) {
            case 0:
              bits.Resize(count + 3, false);
              model.resize(count + 3, false);
              break;
            case 1:
              bits.AppendBit(false);
              model.push_back(false);
              break;
            case 2:
              bits.InsertBit(0, false);
              model.insert(model.begin(), false);
              break;
          }
          name += "fill or flip, grow";
          break;
        }
        case 6: {
          uint32_t n = random() % 140;
          bits.UnaryShiftLeft(n);
          Model shifted(model.size(), false);
          for (size_t i = 0; i + n < model.size(); ++i) shifted[i + n] = model[i];
          model = shifted;
          name += "ShiftLeft " + std::to_string(n);
          break;
        }
        case 7: {
          uint32_t n = random() % 140;
          bits.UnaryShiftRight(n);
          Model shifted(model.size(), false);
          for (size_t i = n; i < model.size(); ++i) shifted[i - n] = model[i];
          model = shifted;
          name += "ShiftRight " + std::to_string(n);
          break;
        }
        case 8:
        case 9: {
          // A partner of this count, or of another count (the words both store).
          size_t size = random() % 3 ? model.size() : random() % 200;
          Model other = Random(random, size);
          CBitset partner = Make(other);
          int op = random() % 4;
          const char* names[] = {"AND", "OR", "XOR", "SUB"};
          name += names[op];
          if (model.empty() || other.empty()) break;  // nothing changes
          size_t shared = std::min((model.size() + 63) / 64, (other.size() + 63) / 64) * 64;
          for (size_t i = 0; i < model.size() && i < shared; ++i) {
            bool o = i < other.size() && other[i];
            switch (op) {
              case 0: model[i] = model[i] && o; break;
              case 1: model[i] = model[i] || o; break;
              case 2: model[i] = model[i] != o; break;
              case 3: model[i] = model[i] && !o; break;
            }
          }
          switch (op) {
            case 0: bits.UnaryAND(partner); break;
            case 1: bits.UnaryOR(partner); break;
            case 2: bits.UnaryXOR(partner); break;
            case 3: bits.UnarySUB(partner); break;
          }
          break;
        }
        case 10:
          if (count > 1) {
            bits.Trim(pos);
            model.resize(pos + 1);
          }
          name += "Trim";
          break;
        case 11: {
          Model other = Random(random, random() % 70);
          CBitset partner = Make(other);
          if (count + other.size() < 200) {
            bits.InsertBitset(pos, partner);
            model.insert(model.begin() + (count ? pos : 0), other.begin(), other.end());
          }
          name += "InsertBitset";
          break;
        }
        case 12: {
          // A binary operation leaves this bitset alone and hands over a new one.
          Model other = Random(random, model.size());
          CBitset partner = Make(other);
          std::unique_ptr<CBitset, void (*)(CBitset*)> result(bits.BinaryXOR(partner),
                                                             [](CBitset* b) { delete b; });
          Model expected(model.size());
          for (size_t i = 0; i < model.size(); ++i) expected[i] = model[i] != other[i];
          ExpectSame(*result, model.empty() ? Model() : expected, name + "BinaryXOR result");
          name += "BinaryXOR";
          break;
        }
        case 13: {
          uint32_t to = count ? pos + random() % (count - pos) : 0;
          CBitset part;
          bool taken = bits.ExtractBitset(part, pos, to);
          EXPECT_EQ(taken, count > 0);
          if (taken) ExpectSame(part, Model(model.begin() + pos, model.begin() + to + 1), name + "extracted");
          name += "ExtractBitset";
          break;
        }
      }
      ExpectSame(bits, model, name);
      if (HasFatalFailure()) return;
    }
  }
}

// Single-bit moves cross every word boundary by exactly one place.
TEST_F(BitsetTest, InsertAndDeleteMoveAcrossWords) {
  std::mt19937 random(7);
  Model model = Random(random, 130);
  CBitset bits = Make(model);
  bits.InsertBit(0, true);
  model.insert(model.begin(), true);
  EXPECT_EQ(Bits(bits), Bits(model));

  Model distinct = Random(random, 192);
  distinct[64] = !distinct[63];
  distinct[128] = !distinct[127];
  CBitset wide = Make(distinct);
  wide.DeleteBit(5);
  distinct.erase(distinct.begin() + 5);
  EXPECT_EQ(wide.GetCount(), 191u);
  EXPECT_EQ(Bits(wide), Bits(distinct));

  CBitset one = Make("1");
  one.DeleteBit(0);
  EXPECT_EQ(one.GetCount(), 0u);
  EXPECT_TRUE(testing::StoredBytes(one) == std::vector<uint8_t>(9, 0));
  one.InsertBit(7, true);  // an empty bitset appends
  EXPECT_EQ(Bits(one), "1");
}

TEST_F(BitsetTest, SizingAndWholeBitsets) {
  CBitset none(0);
  CAnyDomain::TIterator it;
  bool bit = false;
  EXPECT_FALSE(none.GetFirst(it, bit));
  CBitset hundred(100);
  EXPECT_EQ(testing::StoredBytes(hundred).size(), 4u + 16 + 5);

  CBitset bits = Make("10110");
  bits.Trim(0);
  EXPECT_EQ(Bits(bits), "1");
  bits = Make("10110");
  bits.Trim(5);
  EXPECT_EQ(Bits(bits), "10110");

  // Whole-bitset edits.
  CBitset b = Make("11");
  bits.InsertBitset(0, b);
  EXPECT_EQ(Bits(bits), "1110110");
  bits.InsertBitset(bits.GetCount(), b);
  EXPECT_EQ(Bits(bits), "111011011");
  bits.InsertBitset(3, bits);
  EXPECT_EQ(Bits(bits), "111" "111011011" "011011");
  CBitset part = Make("0");
  EXPECT_FALSE(bits.ExtractBitset(part, 4, 2));
  EXPECT_FALSE(bits.ExtractBitset(part, 2, bits.GetCount()));
  EXPECT_EQ(Bits(part), "0");
  bits.AppendBitset(bits);
  EXPECT_EQ(bits.GetCount(), 36u);

  // Ranges, and ranges that reach past the count change nothing.
  CBitset r(10);
  r.SetBits(2, 4, true);
  r.SetBits(3, 10, true);
  r.SetBits(5, 4, true);
  EXPECT_EQ(Bits(r), "0011100000");

  // 64-bit words.
  CBitset w;
  EXPECT_EQ(w.ToLongInteger(), 0);
  w.FromLongInteger(int64_t{-2});
  EXPECT_EQ(w.GetCount(), 64u);
  EXPECT_EQ(w.GetOneCount(), 63u);
  EXPECT_EQ(w.ToLongInteger(), -2);

  // Iteration over every position.
  CBitset two = Make("10");
  ASSERT_TRUE(two.GetLast(it, bit));
  EXPECT_EQ(it.m_Position, 1u);
  EXPECT_FALSE(bit);
  EXPECT_FALSE(two.GetNext(it, bit));
  ASSERT_TRUE(two.GetPrev(it, bit));
  EXPECT_EQ(it.m_Position, 0u);
  EXPECT_TRUE(bit);
  EXPECT_FALSE(two.GetPrev(it, bit));

  // Searches backward and forward, and from past the count.
  CBitset s = Make("0100100");
  uint32_t at = 99;
  EXPECT_TRUE(s.FindPrevious(true, 3, at));
  EXPECT_EQ(at, 1u);
  EXPECT_TRUE(s.FindNext(false, 1, at));
  EXPECT_EQ(at, 2u);
  at = 99;
  EXPECT_FALSE(s.FindNext(true, 7, at));
  EXPECT_EQ(at, 99u);
  EXPECT_FALSE(s.FindNext(true, 5, at));
  EXPECT_EQ(at, 7u);
}

TEST_F(BitsetTest, LogicWithEmptyAndShorterOperands) {
  CBitset empty;
  CBitset bits = Make("1101");
  bits.UnaryAND(empty);
  EXPECT_EQ(Bits(bits), "1101");
  CBitset* result = bits.BinaryAND(empty);
  EXPECT_EQ(result->GetCount(), 0u);
  delete result;
  result = empty.BinaryOR(bits);
  EXPECT_EQ(result->GetCount(), 0u);
  delete result;

  // A binary result has this count; words only this one stores are 0 in it.
  std::string longer = std::string(64, '0') + "1";
  CBitset wide = Make(longer);
  CBitset narrow = Make("1");
  result = wide.BinaryOR(narrow);
  EXPECT_EQ(Bits(*result), std::string("1") + std::string(64, '0'));
  delete result;
  result = narrow.BinaryNOT();
  EXPECT_EQ(Bits(*result), "0");
  EXPECT_EQ(result->GetOneCount(), 0u);
  delete result;

  // Binary shifts hand over a shifted copy and leave this bitset alone.
  result = bits.BinaryShiftLeft(1);
  EXPECT_NE(result, &bits);
  EXPECT_EQ(Bits(*result), "0110");
  delete result;
  result = bits.BinaryShiftRight(65);
  EXPECT_EQ(Bits(*result), "0000");
  delete result;
  EXPECT_EQ(Bits(bits), "1101");
}

TEST_F(BitsetTest, CompareRanksLowPositionsHigher) {
  struct Case {
    const char* a;
    const char* b;
    int32_t expected;
  } const cases[] = {
      {"100", "010", 1},   // {0} above {1}
      {"011", "010", 1},   // {1, 2} above {1}
      {"010", "011", -1},
      {"000", "00000", 0},  // no set positions, whatever the counts
      {"", "", 0},
      {"", "1", -1},
      {"1", "", 1},
      {"0110", "0110", 0},
  };
  for (const Case& c : cases) {
    CBitset a = Make(std::string(c.a)), b = Make(std::string(c.b));
    EXPECT_EQ(a.Compare(&b), c.expected) << c.a << " " << c.b;
  }
}

TEST_F(BitsetTest, TextForms) {
  CString text;
  CBitset bits = Make("10");
  EXPECT_TRUE(bits.ToString(text, nullptr));
  EXPECT_EQ(testing::Text(text), u"01");
  CBitset wide(64);
  wide.SetBit(0, true);
  EXPECT_TRUE(wide.ToString(text, u""));
  ASSERT_EQ(text.GetLength(), 65u);
  EXPECT_EQ(text.GetAt(0), u' ');
  EXPECT_EQ(text.GetAt(64), u'1');

  bits.FromString(CString(u"0101"));
  EXPECT_EQ(Bits(bits), "1010");
  bits.FromString(CString(u"1 x1"));
  EXPECT_EQ(Bits(bits), "1001");
  bits.FromString(CString(u""));
  EXPECT_EQ(bits.GetCount(), 0u);
}

TEST_F(BitsetTest, CopiesAreWholeValues) {
  CBitset source = Make("1011");
  CBitset target = Make(std::string(130, '1'));
  target.SetBits(source);
  EXPECT_EQ(Bits(target), "1011");
  EXPECT_EQ(testing::StoredBytes(target).size(), 4u + 8 + 5);
  auto* copy = static_cast<CBitset*>(source.GetDomainValue());
  EXPECT_EQ(copy->Compare(&source), 0);
  copy->SetBit(0, false);
  EXPECT_TRUE(source.GetBit(0));
  delete copy;
  // An empty source gives its count; the target's words stay but hold no position.
  CBitset empty;
  target.SetValue(&empty);
  EXPECT_EQ(target.GetCount(), 0u);
  target.Resize(10, false);
  EXPECT_EQ(Bits(target), "0000000000");
  CBitset taken;
  source.CopyBitset(taken);
  EXPECT_EQ(Bits(taken), "1011");
}

std::vector<uint8_t> Hex(const char* hex) {
  std::vector<uint8_t> out;
  for (const char* p = hex; *p;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

TEST_F(BitsetTest, StoredFormGoldenBytesAndBrokenForms) {
  struct Golden {
    std::string bits;
    const char* hex;
  } const goldens[] = {
      {"", "00000000 00000000 00"},
      // 70 positions with 0, 65 and 69 set: two words, position i at byte i / 8 bit i % 8.
      {"1" + std::string(64, '0') + "10001",
       "10000000 0100000000000000 2200000000000000 46000000 00"},
  };
  for (const Golden& g : goldens) {
    CBitset bits = Make(g.bits);
    std::vector<uint8_t> form = testing::StoredBytes(bits);
    EXPECT_EQ(form, Hex(g.hex)) << g.bits;
    EXPECT_EQ(bits.GetPreferredSize(), form.size());
    CBitset back = Make("111");
    bool atEnd = false;
    ASSERT_TRUE(testing::ReadStored(back, form, &atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(Bits(back), g.bits);
    testing::ExpectBrokenFormsReadSafely<CBitset>(form, 31, 40);
  }
  // Inconsistent forms are refused and leave the bitset empty.
  const char* const broken[] = {
      "07000000 00000000000000 00000000 00",    // size no multiple of 8
      "10000000 0100000000000000 46000000 00",  // size past the bytes remaining
      "08000000 0100000000000000 41000000 00",  // 65 positions in one word
      "08000000 0100000000000000 01000000 02",  // packed neither 0 nor 1
      "F8FFFFFF 00",                            // a huge size
  };
  for (const char* hex : broken) {
    CBitset bits = Make("1");
    EXPECT_FALSE(testing::ReadStored(bits, Hex(hex))) << hex;
    EXPECT_EQ(bits.GetCount(), 0u) << hex;
  }
  // Stored bits above the count are not read as positions.
  CBitset dirty;
  ASSERT_TRUE(testing::ReadStored(dirty, Hex("08000000 FF00000000000000 02000000 00")));
  dirty.Resize(8, false);
  EXPECT_EQ(Bits(dirty), "11000000");
}

TEST_F(BitsetTest, EveryChangeRunsUnderAGuard) {
  auto* bits = new CBitset(70);
  MarkStored(bits);
  CBitset other = Make("1010");
  using Change = void (*)(CBitset&, CBitset&);
  const Change changes[] = {
      [](CBitset& b, CBitset&) { b.SetBit(3, true); },
      [](CBitset& b, CBitset&) { b.SetBits(true); },
      [](CBitset& b, CBitset&) { b.AppendBit(true); },
      [](CBitset& b, CBitset&) { b.InsertBit(1, true); },
      [](CBitset& b, CBitset&) { b.DeleteBit(1); },
      [](CBitset& b, CBitset&) { b.Resize(80, true); },
      [](CBitset& b, CBitset& o) { b.UnaryOR(o); },
      [](CBitset& b, CBitset&) { b.UnaryNOT(); },
      [](CBitset& b, CBitset&) { b.UnaryShiftLeft(3); },
      [](CBitset& b, CBitset& o) { b.SetBits(o); },
      [](CBitset& b, CBitset&) { b.FromString(CString(u"0110")); },
  };
  testing::RecordingTransaction& changing = BeginRecording();
  for (size_t i = 0; i < std::size(changes); ++i) {
    changing.m_Modified.clear();
    changes[i](*bits, other);
    EXPECT_TRUE(changing.Recorded(bits)) << i;
  }
  EndRecording();
  // A copy is a new value: its construction asks no transaction.
  testing::RecordingTransaction& t = BeginRecording();
  auto* copy = new CBitset(*bits);
  EndRecording();
  EXPECT_EQ(t.m_Checks, 0);
  delete copy;
  delete bits;
}

// Refuses every memory commit of kRefused bytes or more while it listens, so the
// kernel heap cannot have a large block.
class CRefuseLargeCommits : public gnxsys::CInfoEvents {
 public:
  static constexpr uint32_t kRefused = 1u << 20;
  CRefuseLargeCommits() { EXPECT_TRUE(gnxsys::CInfo::AppendEvents(this)); }
  ~CRefuseLargeCommits() override { gnxsys::CInfo::RemoveEvents(this); }
  bool OnMemoryCommit(uint32_t size) override { return size < kRefused; }
};

// Words that cannot be had are raised as the memory error, never left out behind a
// count that the next write would go through; a bitset that could not grow keeps its
// value.
TEST_F(BitsetTest, StorageThatCannotBeHadRaisesTheMemoryError) {
  constexpr uint32_t kCount = 8 * CRefuseLargeCommits::kRefused;  // words of kRefused bytes
  CBitset a(kCount), b(kCount);
  a.SetBits(true);
  b.SetBit(kCount - 1, true);
  CBitset small = Make("101");
  CBitset stored = Make("11");
  CRefuseLargeCommits refuse;
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"BinaryAND", [&] { delete a.BinaryAND(b); }},
      {"BinaryOR", [&] { delete a.BinaryOR(b); }},
      {"BinaryNOT (a copy)", [&] { delete a.BinaryNOT(); }},
      {"constructor", [&] { CBitset made(kCount); }},
      {"Resize", [&] { small.Resize(kCount, true); }},
      {"SetBits from a large one", [&] { stored.SetBits(a); }},
  };
  for (const auto& [step, run] : cases) {
    gnxsys::ClearRecentMessages();
    EXPECT_THROW(run(), gnxsys::CException) << step;
    bool reported = false;
    for (const auto& m : gnxsys::RecentMessages()) reported = reported || m.key == u"internal.gnx.CBitset.Resize.memory_error";
    EXPECT_TRUE(reported) << step;
  }
  EXPECT_EQ(Bits(small), "101");
  EXPECT_EQ(Bits(stored), "11");
  EXPECT_EQ(a.GetOneCount(), kCount);
}

}  // namespace
}  // namespace gnx
