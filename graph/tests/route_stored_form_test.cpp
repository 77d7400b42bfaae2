// Stored forms of sections, route nodes, terminal points, passages and country nodes:
// golden bytes, a read back, and every cut failing with the object unchanged.
#include <functional>
#include <vector>

#include "gnxgraph/passage.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "graph_fixture.h"

namespace gnx::testing {
namespace {

// Pins the bytes that route objects write to a storage stream. The fixture gives the referenced
// objects fixed identifiers, so a reference in the buffer can be compared with six known bytes and
// resolves to the same object in memory on reading. The tests fill an object, write it, check the
// buffer by offset, and feed the bytes back: whole, where the reader must consume them to the end,
// and cut short, where it must refuse and change nothing. Several forms are checked as a base form
// with extra bytes before or after it.
constexpr uint16_t kStorage = CAnyObject::kStorageStream;
using TBytes = std::vector<uint8_t>;

class RouteStoredFormTest : public GraphTest {
 protected:
  // Targets identified in base 1, page 0x0102, as blocks 3 (node), 4 (node), 5 (edge),
  // 6 (line), 7 (list), 8 and 9 (sections), 10 and 11 (points).
  void SetUp() override {
    GraphTest::SetUp();
    m_A = new CGraphNode;
    m_B = new CGraphNode;
    m_Edge = new CGraphEdge;
    m_Line = new CPolyline;
    m_List = new CArray<CGraphEdge>;
    m_Prev = new CRouteEdge;
    m_Next = new CRouteEdge;
    m_Graph = new CGeoPoint(7, 8);
    m_Map = new CGeoPoint(9, 10);
    // Blocks follow the order of this list, m_A 3 up to m_Map 11; moving an entry shifts the
    // numbers that the tests pass to Id.
    uint16_t block = 3;
    for (CAnyObject* o : std::initializer_list<CAnyObject*>{m_A, m_B, m_Edge, m_Line, m_List, m_Prev, m_Next,
                                                             m_Graph, m_Map})
      Identify(o, 0x0102, block++);
    // Linked only after Identify, so the node and the line already have identifiers when m_Edge
    // refers to them.
    m_Edge->SetNodeFrom(m_A);
    m_Edge->SetPolyline(m_Line, nullptr);
  }

  static TBytes Write(CAnyObject* o) {
    CStream s;
    // The flag has to be on before the write: it decides the width of internal references, four
    // bytes each here.
    s.SetLocalFlags(kStorage);
    EXPECT_TRUE(o->ObjectToBuffer(&s));
    return Bytes(s);
  }
  // An 8-byte reference to block of page 0x0102 in base 1 at bytes[at]; the flags are
  // the reference's own.
  static TBytes Ref(const TBytes& bytes, size_t at) { return TBytes(bytes.begin() + at, bytes.begin() + at + 6); }
  // Page, block and base, each 16 bits with the low byte first: Id(3) is 02 01 03 00 01 00.
  static TBytes Id(uint8_t block) { return {0x02, 0x01, block, 0x00, 0x01, 0x00}; }
  static TBytes Cat(std::initializer_list<TBytes> parts) {
    TBytes out;
    for (const TBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  // Every shorter cut of bytes fails on a fresh object and leaves it untouched.
  template <class T>
  void CheckCuts(const TBytes& bytes, const std::function<bool(T*)>& untouched) {
    // Runs from an empty stream to one byte short of the whole form. A new object per cut keeps a
    // change left by one failure from hiding or faking the next.
    for (size_t size = 0; size < bytes.size(); ++size) {
      CStream cut;
      Load(cut, TBytes(bytes.begin(), bytes.begin() + size), kStorage);
      // Four-byte references carry only page and block. The base comes from the stream's
      // identifier, so it has to match the base the targets were identified in.
      cut.GetObjectID()->SetBaseID(1);
      CPtr<T> kept(new T);
      EXPECT_FALSE(kept->ObjectFromBuffer(&cut)) << size;
      EXPECT_TRUE(untouched(kept)) << size;
    }
  }
  template <class T>
  CPtr<T> ReadBack(const TBytes& bytes) {
    CStream whole;
    Load(whole, bytes, kStorage);
    whole.GetObjectID()->SetBaseID(1);
    CPtr<T> back(new T);
    EXPECT_TRUE(back->ObjectFromBuffer(&whole));
    // Leftover bytes would mean that reader and writer disagree about the length of the form, even
    // if every field came back right.
    EXPECT_EQ(whole.GetRemaining(), 0u);
    return back;
  }

  CGraphNode* m_A = nullptr;
  CGraphNode* m_B = nullptr;
  CGraphEdge* m_Edge = nullptr;
  CPolyline* m_Line = nullptr;
  CArray<CGraphEdge>* m_List = nullptr;
  CRouteEdge* m_Prev = nullptr;
  CRouteEdge* m_Next = nullptr;
  CGeoPoint* m_Graph = nullptr;
  CGeoPoint* m_Map = nullptr;
};

TEST_F(RouteStoredFormTest, Section) {
  CPtr<CRouteEdge> section(new CRouteEdge);
  section->Append(0, 0);
  section->Append(3, 4);
  // A 3-4-5 triangle, so the length is exactly 5 and its stored double is easy to spell out.
  EXPECT_DOUBLE_EQ(section->GetLengthInMeters(nullptr), 5.0);
  // A null passage creates no list: the list reference is stored as eight zero bytes and
  // GetPassages is null after the read back.
  section->AppendPassage(nullptr);
  section->GetName() = u"AB";
  section->SetNodeFrom(m_A);
  section->SetNodeTo(m_B);
  CStream name;
  // The name's bytes come from the string's own writer, so this test fixes where the name sits,
  // not how a string is encoded.
  section->GetName().ObjectToBuffer(&name);
  const TBytes bytes = Write(section);
  // The leading 8 counts bytes, not points: two points of two 16-bit coordinates each. Sixteen
  // bytes of coordinates follow, 20 in all.
  const TBytes points = {8, 0, 0, 0, 0, 0, 0, 0, 3, 0, 4, 0, 0, 0, 0, 0, 3, 0, 4, 0};
  // 5.0 is the double 0x4014000000000000, low byte first.
  const TBytes length = {0, 0, 0, 0, 0, 0, 0x14, 0x40};
  // Points 20, length 8, list reference 8, the name, then two node references of 8. It is an
  // ASSERT because the slices below rely on these offsets.
  ASSERT_EQ(bytes.size(), points.size() + 8 + 8 + Bytes(name).size() + 16);
  EXPECT_EQ(section->GetPreferredSize(), bytes.size());
  EXPECT_EQ(TBytes(bytes.begin(), bytes.begin() + 28), Cat({points, length}));
  EXPECT_EQ(TBytes(bytes.begin() + 28, bytes.begin() + 36), TBytes(8, 0));  // no list
  EXPECT_EQ(TBytes(bytes.begin() + 36, bytes.end() - 16), Bytes(name));
  EXPECT_EQ(Ref(bytes, bytes.size() - 16), Id(3));
  EXPECT_EQ(Ref(bytes, bytes.size() - 8), Id(4));

  CPtr<CRouteEdge> back = ReadBack<CRouteEdge>(bytes);
  EXPECT_DOUBLE_EQ(back->GetLengthInMeters(nullptr), 5.0);
  EXPECT_EQ(back->GetPoints()->GetCount(), 2u);
  EXPECT_EQ(std::u16string(back->GetName().GetBuffer()), u"AB");
  EXPECT_EQ(back->GetNodeFrom(), m_A);
  EXPECT_EQ(back->GetNodeTo(), m_B);
  EXPECT_EQ(back->GetPassages(), nullptr);
  // Looks at the points at the front, the name in the middle and the to-node at the end, so a
  // reader that commits its fields one by one is caught.
  CheckCuts<CRouteEdge>(bytes, [](CRouteEdge* s) {
    return s->GetPoints()->GetCount() == 0 && s->GetName().IsEmpty() && s->GetNodeTo() == nullptr;
  });
  // A garbled point count (not whole points) fails before anything is read.
  TBytes garbled = bytes;
  garbled[0] = 7;
  CStream s;
  Load(s, garbled, kStorage);
  CPtr<CRouteEdge> kept(new CRouteEdge);
  EXPECT_FALSE(kept->ObjectFromBuffer(&s));
}

TEST_F(RouteStoredFormTest, RouteNodeAndTerminalPoint) {
  // Differs from the terminal point's own (-2, 300), so the position read back cannot have come
  // from the real node.
  m_A->SetValue(1, 2);
  CPtr<CTerminalRouteNode> t(new CTerminalRouteNode(-2, 300));
  t->SetRealNode(m_A);
  t->SetPrevPassage(m_Edge);
  t->SetPrevRouteEdge(m_Prev);
  t->SetNextRouteEdge(m_Next);
  t->SetTurnType(4);
  t->SetCrossroadType(2);
  t->SetAtributeSwitch(true);
  t->SetShortCount(3);
  t->SetGraphPoint(m_Graph);
  t->SetMapPoint(m_Map);
  t->SetNameObject(m_B);
  t->SetTerminalType(2);
  const TBytes bytes = Write(t);
  // Turn type 4 and crossroad type 2 as 32-bit values, then the switch as one byte. The short
  // count of 3 has no place here.
  const TBytes own = {4, 0, 0, 0, 2, 0, 0, 0, 1};
  // The graph node part: -2 is 0xFFFE and 300 is 0x012C, then no records and an index that was
  // never set.
  const TBytes node = {0xFE, 0xFF, 0x2C, 0x01, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(bytes.size(), 32 + own.size() + node.size() + 24 + 4);
  // 89 in total, while the form written above is 32 + 9 + 12 + 24 + 4 = 81 bytes; for this class
  // the preferred size is not the stored size.
  EXPECT_EQ(t->GetPreferredSize(), 41u + 12u + 36u);
  // Pairs of offset and block. The second group starts at 53 because 32 bytes of references, 9 own
  // bytes and 12 node bytes come before it.
  for (auto [at, block] : {std::pair{0, 3}, std::pair{8, 5}, std::pair{16, 8}, std::pair{24, 9}, std::pair{53, 10},
                           std::pair{61, 11}, std::pair{69, 4}})
    EXPECT_EQ(Ref(bytes, at), Id(static_cast<uint8_t>(block))) << at;
  EXPECT_EQ(TBytes(bytes.begin() + 32, bytes.begin() + 53), Cat({own, node}));
  EXPECT_EQ(TBytes(bytes.end() - 4, bytes.end()), (TBytes{2, 0, 0, 0}));

  CPtr<CTerminalRouteNode> back = ReadBack<CTerminalRouteNode>(bytes);
  EXPECT_EQ(back->GetRealNode(), m_A);
  EXPECT_EQ(back->GetPrevPassage(), m_Edge);
  EXPECT_EQ(back->GetPrevRouteEdge(), m_Prev);
  EXPECT_EQ(back->GetNextRouteEdge(), m_Next);
  EXPECT_EQ(back->GetTurnType(), 4);
  EXPECT_EQ(back->GetCrossroadType(), 2);
  EXPECT_TRUE(back->GetAtributeSwitch());
  EXPECT_EQ(back->GetShortCount(), 0);  // not stored
  EXPECT_EQ(back->GetGraphPoint(), m_Graph);
  EXPECT_EQ(back->GetMapPoint(), m_Map);
  EXPECT_EQ(back->GetNameObject(), m_B);
  EXPECT_EQ(back->GetTerminalType(), 2u);
  EXPECT_EQ(back->GetX(), -2);
  EXPECT_EQ(back->GetY(), 300);
  CheckCuts<CTerminalRouteNode>(bytes, [](CTerminalRouteNode* n) {
    return n->GetRealNode() == nullptr && n->GetTurnType() == 0 && n->GetX() == 0 && n->GetTerminalType() == 0;
  });

  // The plain route node's form is the terminal's first 53 bytes.
  CPtr<CRouteNode> plain = ReadBack<CRouteNode>(TBytes(bytes.begin(), bytes.begin() + 53));
  // Writing the object just read must give the same bytes, so no stored field is lost on the way
  // in.
  EXPECT_EQ(Write(plain), TBytes(bytes.begin(), bytes.begin() + 53));
  EXPECT_EQ(plain->GetPreferredSize(), 53u);
  CheckCuts<CRouteNode>(TBytes(bytes.begin(), bytes.begin() + 53),
                        [](CRouteNode* n) { return n->GetRealNode() == nullptr && !n->GetAtributeSwitch(); });
}

TEST_F(RouteStoredFormTest, PassagesAndCountryNode) {
  const TBytes edge = Write(m_Edge);
  ASSERT_EQ(edge.size(), 9u);
  // Gives each passage the same line and from-node as m_Edge, so its first nine bytes must equal
  // the plain edge's form.
  auto fill = [&](CGraphEdge* e) {
    e->SetNodeFrom(m_A);
    e->SetPolyline(m_Line, nullptr);
  };
  CPtr<CCityPassage> city(new CCityPassage);
  CPtr<CCountryPassage> country(new CCountryPassage);
  CPtr<CHybridPassage> hybrid(new CHybridPassage);
  fill(city);
  fill(country);
  fill(hybrid);
  EXPECT_EQ(city->GetStreetID(), 0);
  city->SetStreetID(1234);
  hybrid->SetStreetID(-5);
  // 1234 is 0x04D2, appended after the edge's nine bytes as a 32-bit value, low byte first.
  EXPECT_EQ(Write(city), Cat({edge, {0xD2, 0x04, 0x00, 0x00}}));
  EXPECT_EQ(Write(country), edge);
  // The street number is signed: -5 is stored as 0xFFFFFFFB.
  EXPECT_EQ(Write(hybrid), Cat({edge, {0xFB, 0xFF, 0xFF, 0xFF}}));
  EXPECT_EQ(city->GetPreferredSize(), 13u);
  EXPECT_EQ(country->GetPreferredSize(), 9u);
  EXPECT_EQ(hybrid->GetPreferredSize(), 13u);
  EXPECT_EQ(ReadBack<CCityPassage>(Write(city))->GetStreetID(), 1234);
  EXPECT_EQ(ReadBack<CHybridPassage>(Write(hybrid))->GetStreetID(), -5);
  EXPECT_EQ(ReadBack<CCountryPassage>(edge)->GetPolyline(), m_Line);
  CheckCuts<CCityPassage>(Write(city), [](CCityPassage* p) { return p->GetStreetID() == 0 && !p->GetPolyline(); });
  CheckCuts<CHybridPassage>(Write(hybrid), [](CHybridPassage* p) { return p->GetStreetID() == 0 && !p->GetPolyline(); });

  // The settlement reference first, then the node's own form.
  CPtr<CCountryGraphNode> node(new CCountryGraphNode);
  node->SetValue(1, 2);
  node->SetIndex(7);
  const TBytes empty = Write(node);
  // Eight zero bytes for the absent settlement, then x 1, y 2, a zero record count and index 7: 8
  // + 12 = 20 bytes.
  EXPECT_EQ(empty, (TBytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 7, 0, 0, 0}));
  EXPECT_EQ(node->GetPreferredSize(), 20u);
  CPtr<CCountryGraphNode> back = ReadBack<CCountryGraphNode>(empty);
  EXPECT_EQ(back->GetIndex(), 7u);
  EXPECT_EQ(back->GetSettlement(), nullptr);
  CheckCuts<CCountryGraphNode>(empty, [](CCountryGraphNode* n) { return n->GetX() == 0 && n->GetIndex() == CGraphNode::kNoIndex; });
}

}  // namespace
}  // namespace gnx::testing
