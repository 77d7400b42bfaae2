// Stored forms of edges, nodes, subgraphs and the graph: golden bytes on both stream
// kinds, every cut of a form failing cleanly, and bounded garbage.
#include <random>

#include "gnxgraph/temp_edge.h"
#include "graph_fixture.h"

namespace gnx::testing {
namespace {

// Pins the stored bytes of nodes, edges, temporary edges, subgraphs and graphs, and how their
// readers treat damaged input. The fixture builds one road whose objects are identified and marked
// stored, so the same node and edge can be written with four-byte and with eight-byte references.
// Forms are compared with literal bytes, in whole or in part, read back, and then cut at every
// shorter length; a reader has to refuse each cut and leave the receiving object as it was. The
// subgraph and graph test builds its own small graph instead.
constexpr uint16_t kStorage = CAnyObject::kStorageStream;
// With this flag an internal reference takes eight bytes and carries its own base; with kStorage
// it takes four and borrows the base from the stream.
constexpr uint16_t kFull = CAnyObject::kFullInternalRefs;

class StoredFormTest : public GraphTest {
 protected:
  // a (1, 2) -> b (-1, 300) over one polyline, everything identified in base 1 and the
  // holders stored, so the references write their identifier forms.
  void SetUp() override {
    GraphTest::SetUp();
    m_A = new CGraphNode;
    m_B = new CGraphNode;
    m_Edge = new CGraphEdge;
    m_Line = new CPolyline;
    Identify(m_A, 0x0102, 0x0003);
    Identify(m_B, 0x0102, 0x0004);
    Identify(m_Edge, 0x0102, 0x0005);
    Identify(m_Line, 0x0102, 0x0006);
    for (CAnyObject* o : {static_cast<CAnyObject*>(m_A), static_cast<CAnyObject*>(m_B),
                          static_cast<CAnyObject*>(m_Edge), static_cast<CAnyObject*>(m_Line)})
      MarkStored(o);
    m_A->SetValue(1, 2);
    m_B->SetValue(-1, 300);
    m_A->SetIndex(7);
    m_Edge->SetNodeFrom(m_A);
    // The numbers have distinct bytes, so a swapped byte order or two swapped fields would show in
    // the golden form.
    TTopoEdge r;
    r.m_NodeTo.DoSetInstance(m_B);
    r.m_Edge.DoSetInstance(m_Edge);
    r.m_Index = 0x01020304;
    r.m_Weight = 0xABCD;
    r.m_Priority = 0x0201;  // high 2, low 1
    // The edge has to know the position of its record in the from-node. The position is kept in
    // one byte, hence the cast; here it is 0.
    m_Edge->SetTopoEdgeIndex(static_cast<uint8_t>(m_A->AppendTopoEdge(r)));
    m_Edge->SetPolyline(m_Line, nullptr);  // recomputes the weight: set it again
    m_A->GetTopoEdge(0)->m_Weight = 0xABCD;
  }

  CGraphNode* m_A = nullptr;
  CGraphNode* m_B = nullptr;
  CGraphEdge* m_Edge = nullptr;
  CPolyline* m_Line = nullptr;
};

TEST_F(StoredFormTest, EdgeAndNodeGoldenBytesOnBothStreamKinds) {
  // The digit in each name is the width of one internal reference in that stream.
  CStream edge4, edge8, node4, node8;
  edge4.SetLocalFlags(kStorage);
  edge8.SetLocalFlags(kFull);
  node4.SetLocalFlags(kStorage);
  node8.SetLocalFlags(kFull);
  ASSERT_TRUE(m_Edge->ObjectToBuffer(&edge4));
  ASSERT_TRUE(m_Edge->ObjectToBuffer(&edge8));
  ASSERT_TRUE(m_A->ObjectToBuffer(&node4));
  ASSERT_TRUE(m_A->ObjectToBuffer(&node8));
  // The line (block 6), the from-node (block 3), then the record position 0: 4 + 4 + 1 = 9 bytes.
  // Eight-byte references make the same edge 17.
  EXPECT_EQ(Bytes(edge4), (std::vector<uint8_t>{0x02, 0x01, 0x06, 0x00, 0x02, 0x01, 0x03, 0x00, 0x00}));
  EXPECT_EQ(m_Edge->GetPreferredSize(), 9u);
  EXPECT_EQ(edge8.GetSize(), 17u);
  EXPECT_EQ(Bytes(node4), (std::vector<uint8_t>{0x01, 0x00, 0x02, 0x00,              // x, y
                                               0x01, 0x00, 0x00, 0x00,              // one record
                                               0x02, 0x01, 0x04, 0x00,              // to-node
                                               0x02, 0x01, 0x05, 0x00,              // edge
                                               0x04, 0x03, 0x02, 0x01,              // index
                                               0xCD, 0xAB, 0x01, 0x02,              // weight, priorities
                                               0x07, 0x00, 0x00, 0x00}));           // m_Index
  // 12 fixed bytes for coordinates, record count and index, plus 16 for the one record: two
  // references of 4, an index of 4, and weight and priorities of 2 each.
  EXPECT_EQ(m_A->GetPreferredSize(), 12u + 16u);
  // Full identifiers: page, block, base, flags for each reference.
  const std::vector<uint8_t> full = Bytes(node8);
  // The record grows from 16 to 24 bytes because both of its references double in width.
  ASSERT_EQ(full.size(), 12u + 24u);
  // The to-node reference starts at 8, after the coordinates and the count. The slice stops before
  // the two flag bytes.
  EXPECT_EQ(std::vector<uint8_t>(full.begin() + 8, full.begin() + 14),
            (std::vector<uint8_t>{0x02, 0x01, 0x04, 0x00, 0x01, 0x00}));

  // Both read back.
  // A storage stream reads internal references in the base of the page being read.
  node4.GetObjectID()->SetBaseID(1);
  edge4.GetObjectID()->SetBaseID(1);
  for (CStream* s : {&node4, &node8}) {
    // The streams were just written, so they have to be rewound before reading.
    s->Seek(0);
    CPtr<CGraphNode> back(new CGraphNode);
    MarkStored(back);
    back->GetObjectID()->SetBaseID(1);
    ASSERT_TRUE(back->ObjectFromBuffer(s));
    EXPECT_EQ(back->GetX(), 1);
    EXPECT_EQ(back->GetY(), 2);
    EXPECT_EQ(back->GetIndex(), 7u);
    ASSERT_EQ(back->GetTopoEdgeCount(), 1u);
    TTopoEdge* r = back->GetTopoEdge(0);
    EXPECT_EQ(r->GetNodeTo(), m_B);
    EXPECT_EQ(r->GetEdge(), m_Edge);
    // A four-byte reference has no room for flags, yet the to-node must be soft from either
    // stream, so the reader cannot rely on stored flags for it.
    EXPECT_TRUE(r->m_NodeTo.IsSoft());
    EXPECT_EQ(r->m_Index, 0x01020304u);
    EXPECT_EQ(r->m_Weight, 0xABCD);
    EXPECT_EQ(r->m_Priority, 0x0201);
    back->RemoveTopoEdge(m_Edge);
  }
  edge4.Seek(0);
  CPtr<CGraphEdge> edge(new CGraphEdge);
  ASSERT_TRUE(edge->ObjectFromBuffer(&edge4));
  EXPECT_EQ(edge->GetNodeFrom(), m_A);
  EXPECT_EQ(edge->GetPolyline(), m_Line);
  EXPECT_EQ(edge->GetTopoEdgeIndex(), 0);
}

TEST_F(StoredFormTest, NodeWithoutRecordsAndEveryCutFailsCleanly) {
  CPtr<CGraphNode> empty(new CGraphNode);
  CStream s;
  s.SetLocalFlags(kStorage);
  ASSERT_TRUE(empty->ObjectToBuffer(&s));
  // The smallest node form, 12 bytes: the position, a zero count, and an index that was never set,
  // stored as all ones.
  EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  s.Seek(0);
  CPtr<CGraphNode> back(new CGraphNode);
  ASSERT_TRUE(back->ObjectFromBuffer(&s));
  EXPECT_EQ(back->GetTopoEdgeCount(), 0u);

  // Both widths are cut, since the references break at different offsets: the node form has 28 or
  // 36 bytes, the edge form 9 or 17.
  for (uint16_t flags : {kStorage, kFull}) {
    CStream whole;
    whole.SetLocalFlags(flags);
    ASSERT_TRUE(m_A->ObjectToBuffer(&whole));
    const std::vector<uint8_t> bytes = Bytes(whole);
    for (size_t size = 0; size < bytes.size(); ++size) {
      CStream cut;
      Load(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + size), flags);
      CPtr<CGraphNode> kept(new CGraphNode);
      // Values other than the defaults, so a reader that resets the node before failing is caught
      // as well as one that half fills it.
      kept->SetValue(9, 9);
      kept->SetIndex(3);
      EXPECT_FALSE(kept->ObjectFromBuffer(&cut)) << size;
      EXPECT_EQ(kept->GetX(), 9) << size;
      EXPECT_EQ(kept->GetIndex(), 3u) << size;
      EXPECT_EQ(kept->GetTopoEdgeCount(), 0u) << size;
    }
    CStream edge;
    edge.SetLocalFlags(flags);
    ASSERT_TRUE(m_Edge->ObjectToBuffer(&edge));
    const std::vector<uint8_t> edgeBytes = Bytes(edge);
    for (size_t size = 0; size < edgeBytes.size(); ++size) {
      CStream cut;
      Load(cut, std::vector<uint8_t>(edgeBytes.begin(), edgeBytes.begin() + size), flags);
      CPtr<CGraphEdge> kept(new CGraphEdge);
      EXPECT_FALSE(kept->ObjectFromBuffer(&cut)) << size;
      EXPECT_FALSE(kept->GetPolyline()) << size;
      // The position is the last byte of the form. The longest cut lacks only that byte, and even
      // then the line must not have been taken over.
      EXPECT_EQ(kept->GetTopoEdgeIndex(), CGraphEdge::kRemoved) << size;
    }
  }
}

// A stored count is outside input: a huge one is refused before anything is allocated,
// and garbage records never crash a reader or the queries that follow.
TEST_F(StoredFormTest, TemporaryEdgeFormAddsThreeFullReferencesAndItsWeight) {
  CPtr<CTempEdge> temp(new CTempEdge);
  temp->SetRealEdge(m_Edge);
  temp->SetNodeFrom(m_A);
  temp->SetNodeTo(m_B);
  temp->SetPolyline(m_Line, nullptr);  // not hooked in: no record, so weight 0
  CStream s;
  s.SetLocalFlags(kStorage);
  ASSERT_TRUE(temp->ObjectToBuffer(&s));
  const std::vector<uint8_t> bytes = Bytes(s);
  // The edge's own 9 bytes, then three references of 8 and a weight of 4. The added references are
  // eight bytes wide even on a storage stream.
  ASSERT_EQ(bytes.size(), 9u + 28u);
  EXPECT_EQ(temp->GetPreferredSize(), 9u + 28u);
  // The edge's part (polyline, no from-node of its own, no position), then the real
  // edge, to-node and from-node as page, block, base and flags, then the weight.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0x02, 0x01, 0x06, 0x00}));
  // The edge was never appended to a node, so its position byte holds the marker for no record.
  EXPECT_EQ(bytes[8], CGraphEdge::kRemoved);
  // Real edge, to-node and from-node, in that order, eight bytes apart right after the edge's
  // part; the weight follows at 33.
  for (const auto& [at, block] : {std::pair{9, 0x05}, std::pair{17, 0x04}, std::pair{25, 0x03}})
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + 6),
              (std::vector<uint8_t>{0x02, 0x01, static_cast<uint8_t>(block), 0x00, 0x01, 0x00}))
        << at;
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0, 0, 0, 0}));

  // A weight of its own reads back with the references; every cut fails and keeps it.
  std::vector<uint8_t> weighed = bytes;
  // Offsets 33 to 36 are the weight, low byte first, so it reads back as 0x11223344. A nonzero
  // value is needed to tell a weight that was read from the default 0.
  weighed[33] = 0x44, weighed[34] = 0x33, weighed[35] = 0x22, weighed[36] = 0x11;
  CStream whole;
  Load(whole, weighed, kStorage);
  // Needed for the line's four-byte reference; the three added references bring their own base.
  whole.GetObjectID()->SetBaseID(1);
  CPtr<CTempEdge> back(new CTempEdge);
  ASSERT_TRUE(back->ObjectFromBuffer(&whole));
  EXPECT_EQ(back->GetWeight(), 0x11223344u);
  EXPECT_EQ(back->GetRealEdge(), m_Edge);
  EXPECT_EQ(back->GetNodeFrom(), m_A);
  EXPECT_EQ(back->GetNodeTo(), m_B);
  EXPECT_EQ(back->GetPolyline(), m_Line);
  // Cuts of 33 to 36 bytes contain every reference and lack only part of the weight. They must
  // still leave the references null.
  for (size_t size = 0; size < weighed.size(); ++size) {
    CStream cut;
    Load(cut, std::vector<uint8_t>(weighed.begin(), weighed.begin() + size), kStorage);
    CPtr<CTempEdge> kept(new CTempEdge);
    EXPECT_FALSE(kept->ObjectFromBuffer(&cut)) << size;
    EXPECT_EQ(kept->GetWeight(), 0u) << size;
    EXPECT_EQ(kept->GetRealEdge(), nullptr) << size;
    EXPECT_EQ(kept->GetPolyline(), nullptr) << size;
  }
}

TEST_F(StoredFormTest, GarbageNodeFormsFailOrReadSafely) {
  CStream huge;
  // The count is 0x7FFFFFFF with only four bytes behind it. At 16 bytes per record the size needed
  // does not fit 32 bits, so a check done in that width could be fooled.
  Load(huge, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, kStorage);
  CPtr<CGraphNode> node(new CGraphNode);
  EXPECT_FALSE(node->ObjectFromBuffer(&huge));
  // A node takes at most 255 records: 256 with every byte present is damage as well.
  for (const uint32_t count : {255u, 256u}) {
    // The count is written low byte first: 255 gives FF 00 and 256 gives 00 01. An edge stores its
    // position in one byte that must also hold kRemoved, which leaves 255 usable positions.
    std::vector<uint8_t> form = {1, 0, 2, 0, uint8_t(count), uint8_t(count >> 8), 0, 0};
    // Every record is present as 16 zero bytes, so 256 can only be refused for the count itself
    // and not for missing data.
    form.resize(form.size() + 16 * count, 0);
    form.insert(form.end(), {7, 0, 0, 0});
    CStream s;
    Load(s, form, kStorage);
    CPtr<CGraphNode> back(new CGraphNode);
    back->SetIndex(3);
    EXPECT_EQ(back->ObjectFromBuffer(&s), count == 255) << count;
    // The index is the last field: 7 shows that the reader got past all 255 records, 3 that a
    // refused form left the node alone.
    EXPECT_EQ(back->GetIndex(), count == 255 ? 7u : 3u) << count;
  }

  CStream whole;
  whole.SetLocalFlags(kStorage);
  ASSERT_TRUE(m_A->ObjectToBuffer(&whole));
  const std::vector<uint8_t> bytes = Bytes(whole);
  // The fixed seed gives the same 300 forms on every run, so a failure can be repeated.
  std::mt19937 rng(86);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> flipped = bytes;
    // Flips exactly one bit. Every third round also cuts the form to a random shorter length,
    // which may be zero.
    flipped[rng() % flipped.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    if (round % 3 == 0) flipped.resize(rng() % flipped.size());
    CStream s;
    Load(s, flipped, kStorage);
    CPtr<CGraphNode> back(new CGraphNode);
    MarkStored(back);
    // Refusal and success are both valid here, since a flipped coordinate or index bit still makes
    // a readable form. An accepted node must answer null for the position one past its last
    // record.
    if (!back->ObjectFromBuffer(&s)) continue;
    // Positions read back are only used where they are checked.
    EXPECT_EQ(back->GetTopoEdge(back->GetTopoEdgeCount()), nullptr);
  }
}

TEST_F(StoredFormTest, SubGraphAndGraphFormsRoundTripAndCutsChangeNothing) {
  CPtr<CGraph> g(new CGraph);
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* b = g->CreateNode(10, 0);
  Road(g, a, b);
  Road(g, b, a);
  auto* filter = new CSubGraph;
  g->GetFilters()->Append(filter);
  ASSERT_TRUE(filter->Init(g, nullptr));
  filter->SetName(u"ab");
  // Leaves only the first of the two edges in the filter, so the two bits differ and a reversed
  // bit order would show.
  filter->ExcludeEdge(g->GetEdges()->GetAt(1));
  g->SetName(u"roads");

  CStream sub;
  sub.SetLocalFlags(kFull);
  ASSERT_TRUE(filter->ObjectToBuffer(&sub));
  EXPECT_EQ(sub.GetSize(), filter->GetPreferredSize());
  const std::vector<uint8_t> subBytes = Bytes(sub);
  // The form ends with the bits as a 32-bit word: edge 0 is in and edge 1 is out, which gives 1.
  EXPECT_EQ(std::vector<uint8_t>(subBytes.end() - 4, subBytes.end()), (std::vector<uint8_t>{1, 0, 0, 0}));
  sub.Seek(0);
  CPtr<CSubGraph> back(new CSubGraph);
  ASSERT_TRUE(back->ObjectFromBuffer(&sub));
  EXPECT_EQ(back->GetGraph(), g.Get());
  EXPECT_EQ(back->GetName().GetBuffer(), std::u16string(u"ab"));
  EXPECT_EQ(back->GetBitset()->GetCount(), 2u);
  EXPECT_TRUE(back->GetBitset()->GetBit(0));
  EXPECT_FALSE(back->GetBitset()->GetBit(1));
  EXPECT_EQ(back->GetEdgeCount(), 1u);
  for (size_t size = 0; size < subBytes.size(); ++size) {
    CStream cut;
    Load(cut, std::vector<uint8_t>(subBytes.begin(), subBytes.begin() + size), kFull);
    CPtr<CSubGraph> kept(new CSubGraph);
    EXPECT_FALSE(kept->ObjectFromBuffer(&cut)) << size;
    EXPECT_EQ(kept->GetGraph(), nullptr) << size;
    // A failed read must also leave the bit set empty, not sized for the two edges it may already
    // have seen.
    EXPECT_EQ(kept->GetBitset()->GetCount(), 0u) << size;
  }

  CStream graph;
  graph.SetLocalFlags(kFull);
  ASSERT_TRUE(g->ObjectToBuffer(&graph));
  EXPECT_EQ(graph.GetSize(), g->GetPreferredSize());
  const std::vector<uint8_t> graphBytes = Bytes(graph);
  // The tail: flags 1, 1, 0.4 and 10000.
  EXPECT_EQ(std::vector<uint8_t>(graphBytes.end() - 14, graphBytes.end()),
            (std::vector<uint8_t>{1, 1, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xD9, 0x3F, 0x10, 0x27, 0, 0}));
  graph.Seek(0);
  CPtr<CGraph> copy(new CGraph);
  ASSERT_TRUE(copy->ObjectFromBuffer(&graph));
  CString name;
  copy->GetName(name);
  EXPECT_EQ(name.GetBuffer(), std::u16string(u"roads"));
  EXPECT_EQ(copy->GetNodes(), g->GetNodes());  // the same arrays, referenced
  EXPECT_EQ(copy->GetFilters()->GetCount(), 1u);
  EXPECT_EQ(copy->GetFilters()->GetAt(0), filter);
  EXPECT_DOUBLE_EQ(copy->GetMultiplicativeCoef(), 0.4);
  EXPECT_EQ(copy->GetAdditiveCoef(), 10000u);
  for (size_t size = 0; size < graphBytes.size(); ++size) {
    CStream cut;
    Load(cut, std::vector<uint8_t>(graphBytes.begin(), graphBytes.begin() + size), kFull);
    CPtr<CGraph> kept(new CGraph);
    EXPECT_FALSE(kept->ObjectFromBuffer(&cut)) << size;
    EXPECT_EQ(kept->GetFilters()->GetCount(), 0u) << size;
    // A new graph has a node array of its own. After a failed read it must still be there and
    // empty, not replaced by the array that the form refers to.
    EXPECT_EQ(kept->GetNodes()->GetCount(), 0u) << size;
    CString none;
    kept->GetName(none);
    EXPECT_EQ(none.GetLength(), 0u) << size;
  }
}

}  // namespace
}  // namespace gnx::testing
