// A kernel for container tests: an object cache that issues identifiers page by page,
// keeps the stored bytes of every object it is asked to write, and reads objects back
// from them (or makes a bare item for an identifier it never stored, when asked to);
// a sink that records the collection hooks; stream helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "gnx/collection.h"
#include "gnx/factory.h"
#include "gnx/stream.h"
#include "object_fixture.h"

namespace gnx::testing {

class TElement : public CAnyObject {
 public:
  int m_Value = 0;
};

// The bytes of a stream, start to end.
inline std::vector<uint8_t> BytesOf(CStream& stream) {
  const auto* p = static_cast<const uint8_t*>(stream.GetBuffer());
  return p ? std::vector<uint8_t>(p, p + stream.GetSize()) : std::vector<uint8_t>();
}

// Fills a stream with bytes and rewinds it; a storage stream carries flag 0x10 and
// the base identifier of the page being read.
inline void Fill(CStream& stream, const std::vector<uint8_t>& bytes, bool storage, uint16_t base = 0) {
  if (storage) stream.SetLocalFlags(CAnyObject::kStorageStream);
  stream.GetObjectID()->SetBaseID(base);
  stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream.Seek(0);
}

class TStoreCache : public CSmallObjectCache {
 public:
  int m_Reads = 0;
  int m_Writes = 0;
  bool m_ReadAny = false;  // unknown identifiers read as bare items
  std::map<int64_t, std::vector<uint8_t>> m_Stored;

 protected:
  bool DoCreateObjectID(CAnyObject*, uint16_t base, CObjectID& id) override {
    id.SetPageID(++m_NextPage);
    id.SetBlockID(1);
    id.SetBaseID(base);
    return true;
  }
  void DoWriteObject(CAnyObject* object) override {
    ++m_Writes;
    if (!object->GetObjectID()->IsExist() || (object->GetLocalFlags() & CAnyObject::kPending)) return;
    CStream stream;
    stream.SetLocalFlags(CAnyObject::kStorageStream);
    object->ObjectToBuffer(&stream);
    m_Stored[object->GetObjectID()->GetHashID()] = BytesOf(stream);
  }
  CAnyObject* DoReadObject(const CObjectID& id, CAnyFactory* factory) override {
    auto found = m_Stored.find(id.GetHashID());
    if (found == m_Stored.end() && !m_ReadAny) return nullptr;
    ++m_Reads;
    CAnyObject* object = factory ? factory->CreateInstance() : new TElement;
    CObjectID* own = object->GetObjectID();
    own->SetPageID(id.GetPageID());
    own->SetBlockID(id.GetBlockID());
    own->SetBaseID(id.GetBaseID());
    SetBlockFlags(object, CHeap::kStored);
    if (found != m_Stored.end()) {
      CStream stream;
      testing::Fill(stream, found->second, true, id.GetBaseID());
      object->ObjectFromBuffer(&stream);
    }
    return object;
  }
  uint16_t m_NextPage = 0x40;
};

class ContainerTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    ASSERT_TRUE(m_Store.Initialize(1 << 21));
    g_KernelState->m_ObjectCache = &m_Store;
  }
  void TearDown() override {
    g_KernelState->m_ObjectCache = m_Cache;
    KernelTest::TearDown();
  }

  // A heap item with a stored identity, entered in the instance table.
  TElement* Identified(uint16_t page, uint16_t block, uint16_t base = 0) {
    auto* item = new TElement;
    item->GetObjectID()->SetPageID(page);
    item->GetObjectID()->SetBlockID(block);
    item->GetObjectID()->SetBaseID(base);
    m_Store.EnterInstance(item);
    return item;
  }

  TStoreCache m_Store;
};

// Records every hook call as (insert?, item).
class TRecordingSink : public CCollectionEvent {
 public:
  void OnDelete(const CAnyObject*, CAnyObject* item) override { m_Calls.push_back({false, item}); }
  void OnInsert(const CAnyObject*, CAnyObject* item) override { m_Calls.push_back({true, item}); }
  int Count(bool insert) const {
    int n = 0;
    for (const auto& c : m_Calls) n += c.first == insert;
    return n;
  }
  std::vector<std::pair<bool, CAnyObject*>> m_Calls;
};

}  // namespace gnx::testing
