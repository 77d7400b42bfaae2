// The object store's kernel (object_store_fixture.h) with a running file server, and
// a record object whose every change passes a change guard, so that transactions
// list it: a round number and that many bytes that depend on the round.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "gnx/file_server.h"
#include "gnx/modificator.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "object_store_fixture.h"

namespace gnx::testing {

class TRecord : public CAnyObject {
 public:
  // Round r, size bytes: byte i is (r * 31 + i) & 0xFF.
  void Set(uint32_t round, uint32_t size) {
    CModificator guard(this);
    m_Round = round;
    m_Size = size;
  }
  bool ObjectToBuffer(CStream* stream) override {
    if (m_FailWrites) throw std::runtime_error("the record refuses to be written");
    stream->WriteU32(m_Round);
    stream->WriteU32(m_Size);
    for (uint32_t i = 0; i < m_Size; ++i) stream->WriteU8(Byte(m_Round, i));
    return true;
  }
  bool ObjectFromBuffer(CStream* stream) override {
    m_Intact = stream->ReadU32(m_Round) && stream->ReadU32(m_Size);
    for (uint32_t i = 0; m_Intact && i < m_Size; ++i) {
      uint8_t b = 0;
      m_Intact = stream->ReadU8(b) && b == Byte(m_Round, i);
    }
    return true;
  }
  uint32_t GetPreferredSize() override { return 8 + m_Size; }
  void DoRemoveFromDB() override {
    ++m_Removals;
    if (m_OnRemove) m_OnRemove->Set(m_OnRemove->m_Round + 100, m_OnRemove->m_Size);
  }
  static uint8_t Byte(uint32_t round, uint32_t i) { return uint8_t(round * 31 + i); }

  uint32_t m_Round = 0;
  uint32_t m_Size = 0;
  bool m_Intact = false;
  bool m_FailWrites = false;
  int m_Removals = 0;
  TRecord* m_OnRemove = nullptr;
};

class CommitTest : public ObjectStoreTest {
 protected:
  void SetUp() override {
    ObjectStoreTest::SetUp();
    StartFileServer();
  }
  void TearDown() override {
    StopFileServer();
    m_Client.EndTransactions();
    ObjectStoreTest::TearDown();
  }
  void StartFileServer() {
    if (m_FileServer) return;
    m_FileServer = new CFileServer;
    m_FileServer->Connect();
  }
  void StopFileServer() {
    if (!m_FileServer) return;
    m_FileServer->Disconnect();
    EXPECT_TRUE(m_FileServer->WaitForService(10000));
    delete m_FileServer;
    m_FileServer = nullptr;
  }

  CTransaction* Default() { return m_Client.GetDefaultTransaction(); }
  // A record of round 0 named by one persistent reference, stored and written.
  TRecord* StoredRecord(uint32_t size) {
    auto* record = new TRecord;
    record->m_Size = size;
    record->AddRef();
    record->GetObjectID()->SetBaseID(kBase);
    m_Store->StoreObject(record);
    m_Store->CommitDatabase(m_Database);
    return record;
  }
  // Changes the record in the default transaction.
  void Change(TRecord* record, uint32_t round) {
    CTransactor scope(Default());
    record->Set(round, record->m_Size);
  }

  std::string DatabasePath() const { return m_Folder.path() + "/city.gnx"; }
  // Page n as the database file holds it; all zero when the file is shorter.
  std::unique_ptr<TPage> FilePage(uint16_t n) const {
    auto page = std::make_unique<TPage>();
    std::memset(page->m_Bytes, 0, kPageSize);
    if (FILE* f = std::fopen(DatabasePath().c_str(), "rb")) {
      if (std::fseek(f, long(n) * long(kPageSize), SEEK_SET) == 0) {
        size_t got = std::fread(page->m_Bytes, 1, kPageSize, f);
        (void)got;
      }
      std::fclose(f);
    }
    return page;
  }
  // The round the database file holds for a record stored in one block.
  uint32_t RoundInFile(const CObjectID& id) const {
    std::unique_ptr<TPage> page = FilePage(id.GetPageID());
    return LoadU32(TBlock(*page, id.GetBlockID()).Data());
  }

  CFileServer* m_FileServer = nullptr;
};

}  // namespace gnx::testing
