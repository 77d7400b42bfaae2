// The stored forms of the address, street and settlement records: golden bytes of one
// record of each class, their preferred sizes, a read back that writes the same bytes,
// and every cut form refused with the record unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "gnx/stream.h"
#include "gnxgeo/address.h"
#include "gnxgeo/settlement.h"
#include "gnxgeo/street.h"

namespace gnx {
namespace {

using TBytes = std::vector<uint8_t>;

TBytes Bytes(CStream& stream) {
  const auto* p = static_cast<const uint8_t*>(stream.GetBuffer());
  // A stream without a buffer gives an empty form, so no range is built from a null pointer.
  return p ? TBytes(p, p + stream.GetSize()) : TBytes();
}

TBytes Form(CAnyObject* record) {
  CStream stream;
  EXPECT_TRUE(record->ObjectToBuffer(&stream));
  return Bytes(stream);
}

TBytes Join(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const TBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Eight zero bytes stand in a form wherever a record's reference is unset.
const TBytes kNoReference(8, 0);
// "12А/5": five UTF-16 units (the text holds a Cyrillic letter).
const TBytes kCornerNumber = {5, 0, 0, 0, 1, '1', 0, '2', 0, 0x10, 0x04, '/', 0, '5', 0};
// The 8-bit forms of short Latin texts.
TBytes Latin(const std::string& text) {
  // A text is stored as a four-byte length, low byte first, then a byte that is 0 for 8-bit
  // characters and 1 for 16-bit units, then the characters. Only the low length byte is filled
  // here, so the text must be shorter than 256.
  TBytes out = {static_cast<uint8_t>(text.size()), 0, 0, 0, 0};
  for (char c : text) out.push_back(static_cast<uint8_t>(c));  // GCC 12 takes a range insert here for an overflow
  return out;
}

class RecordsStoreTest : public testing::GeoTest {};

TEST_F(RecordsStoreTest, GoldenFormsReadBackAndCutsThatChangeNothing) {
  // Four 16-bit values come first, low byte before high: x = 1, y = -2 (FE FF), first street 7 and
  // second street -1 (FF FF). The number's text and the unset reference follow.
  const TBytes address = Join({{1, 0, 0xFE, 0xFF, 7, 0, 0xFF, 0xFF}, kCornerNumber, kNoReference});
  // The id 0x10002 is stored as 2, 0, 1, 0; the rest of an otherwise empty street is zeros.
  const TBytes street = Join({{2, 0, 1, 0}, TBytes(32, 0)});
  const struct {
    const char* name;
    std::function<CAnyObject*()> make;    // a new default record
    std::function<void(CAnyObject*)> fill;
    TBytes golden;
  } cases[] = {
      {"CAddress", [] { return new CAddress; },
       [](CAnyObject* o) {
         auto* a = static_cast<CAddress*>(o);
         a->SetValue(1, -2);
         a->SetStreets(7, -1);
         a->SetAddress(CString(u"12\u0410/5"));
       },
       address},
      {"CAddressEx", [] { return new CAddressEx; },
       [](CAnyObject* o) {
         auto* a = static_cast<CAddressEx*>(o);
         a->SetValue(1, -2);
         a->SetStreets(7, -1);
         a->SetAddress(CString(u"12\u0410/5"));
         // The extended record writes its settlement id ahead of the whole base form. Four
         // different bytes make the order visible: 0x01020304 is stored as 4, 3, 2, 1.
         a->SetSettlementID(0x01020304);
       },
       Join({{4, 3, 2, 1}, address})},
      {"CStreet", [] { return new CStreet; }, [](CAnyObject* o) { static_cast<CStreet*>(o)->SetID(0x10002); }, street},
      {"CStreetEx", [] { return new CStreetEx; },
       [](CAnyObject* o) {
         static_cast<CStreetEx*>(o)->SetID(0x10002);
         static_cast<CStreetEx*>(o)->SetSettlementID(5);
       },
       Join({{5, 0, 0, 0}, street})},
      {"CStreetInscrip", [] { return new CStreetInscrip; }, [](CAnyObject*) {}, TBytes(16, 0)},
      {"CSettlement", [] { return new CSettlement; },
       [](CAnyObject* o) {
         auto* s = static_cast<CSettlement*>(o);
         // The district is left empty and still takes its five bytes between name and region, so
         // the fields after it keep their places.
         s->GetName().SetBuffer(u"Kyiv");
         s->GetRegion().SetBuffer(u"R");
         s->SetID(7, 41100001);
       },
       Join({kNoReference, Latin("Kyiv"), Latin(""), Latin("R"), {7, 0, 0, 0, 0xE1, 0x22, 0x73, 0x02}})},
      {"CDistrict", [] { return new CDistrict; }, [](CAnyObject*) {}, TBytes(16, 0)},
      {"CUkrRegion", [] { return new CUkrRegion; },
       [](CAnyObject* o) { static_cast<CUkrRegion*>(o)->GetName().SetBuffer(u"Oblast"); },
       Join({kNoReference, Latin("Oblast")})},
      {"CUkrDistrict", [] { return new CUkrDistrict; },
       [](CAnyObject* o) { static_cast<CUkrDistrict*>(o)->GetName().SetBuffer(u"Raion"); },
       Join({kNoReference, Latin("Raion")})},
      {"CRoads", [] { return new CRoads; },
       [](CAnyObject* o) { static_cast<CRoads*>(o)->GetNumber().SetBuffer(u"M05"); },
       Join({kNoReference, Latin("M05")})},
      {"CHighways", [] { return new CHighways; },
       [](CAnyObject* o) {
         static_cast<CHighways*>(o)->GetNumber().SetBuffer(u"M05");
         static_cast<CHighways*>(o)->GetInternationalNumber().SetBuffer(u"E95");
       },
       Join({kNoReference, Latin("M05"), Latin("E95")})},
      {"CMetro", [] { return new CMetro; }, [](CAnyObject*) {}, TBytes(24, 0)},
      {"CParking", [] { return new CParking; }, [](CAnyObject*) {}, TBytes(16, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CAnyObject* record = c.make();
    c.fill(record);
    EXPECT_EQ(Form(record), c.golden);
    // The preferred size must equal the written size exactly.
    EXPECT_EQ(record->GetPreferredSize(), c.golden.size());

    CAnyObject* back = c.make();
    const TBytes blank = Form(back);
    // Each length from 0 to one byte short of the whole is tried on the same record, so anything a
    // refused read left behind would show in its form.
    for (size_t n = 0; n < c.golden.size(); ++n) {
      CStream cut;
      cut.Write(c.golden.data(), static_cast<uint32_t>(n));
      // Writing leaves the position at the end, so the stream is rewound before it is read.
      cut.Seek(0);
      EXPECT_FALSE(back->ObjectFromBuffer(&cut)) << n;
      EXPECT_EQ(Form(back), blank) << n;
    }
    CStream whole;
    whole.Write(c.golden.data(), static_cast<uint32_t>(c.golden.size()));
    whole.Seek(0);
    // The record that refused all the cuts must still accept the whole form.
    ASSERT_TRUE(back->ObjectFromBuffer(&whole));
    // The read has to consume exactly its own bytes, neither leaving some nor stopping early.
    EXPECT_TRUE(whole.IsEnd());
    EXPECT_EQ(Form(back), c.golden);
    delete back;
    delete record;
  }
}

TEST_F(RecordsStoreTest, AGarbledStringLengthIsRefused) {
  // The number's stored length claims more units than follow.
  TBytes lying = Join({{1, 0, 2, 0, 7, 0, 0, 0}, kCornerNumber, kNoReference});
  // Byte 8 follows the four 16-bit values and is the low byte of the text length, so the claimed
  // length goes from 5 to 255 units.
  lying[8] = 0xFF;
  auto* a = new CAddress;
  a->SetAddress(CString(u"9"));
  CStream stream;
  stream.Write(lying.data(), static_cast<uint32_t>(lying.size()));
  stream.Seek(0);
  EXPECT_FALSE(a->ObjectFromBuffer(&stream));
  // The coordinates come before the text in the form and are intact there. An x of 1 here would
  // mean that they were taken over before the text was found to be bad.
  EXPECT_EQ(a->GetX(), 0);
  EXPECT_EQ(a->GetNumber1(), 9);
  delete a;
}

}  // namespace
}  // namespace gnx
