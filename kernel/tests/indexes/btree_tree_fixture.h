// A light kernel with indexable objects for the tree tests: records with a number and
// a text, a field over each laid out at the record's real member offsets, and heap
// indexes of any width over either field.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "btree_index_probe.h"
#include "gnx/btree_index.h"
#include "gnx/btree_node.h"
#include "gnx/field.h"
#include "gnx/integer.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "metadata/metadata_fixture.h"
#include "metadata/registry_double.h"

namespace gnx::testing {

class TKeyed : public CAnyObject {
 public:
  int32_t m_Number = 0;
  CString m_Name;
};

class BTreeTreeTest : public MetadataTest {
 protected:
  BTreeTreeTest() { m_HeapSize = 1 << 25; }
  void SetUp() override {
    MetadataTest::SetUp();
    m_Registry = new RegistryDouble;
    m_Class = m_Registry->AddClass(u"CKeyed", nullptr, sizeof(TKeyed));
    m_Registry->AddClass(u"CString", nullptr, sizeof(CString));
    m_Registry->AddClass(u"CInteger", nullptr, sizeof(CInteger));
    TKeyed sample;
    m_NumberField = Field(u"long", &sample.m_Number, &sample);
    m_TextField = Field(u"CString", &sample.m_Name, &sample);
  }
  void TearDown() override {
    SetCollecting(false);  // what is left goes with the heap
    for (CBTreeIndex* index : m_Indexes) {
      index->Clear();
      index->GetField().DoSetInstance(nullptr);
    }
    m_Indexes.clear();
    m_Objects.clear();
    for (CField* f : m_Fields) delete f;
    delete m_Registry;
    MetadataTest::TearDown();
  }

  CField* Field(const char16_t* typeName, const void* member, const TKeyed* sample) {
    auto* f = new CField;
    *f->GetType()->GetName() = typeName;
    f->GetOwner() = m_Class;
    auto offset = static_cast<uint32_t>(static_cast<const uint8_t*>(member) -
                                        reinterpret_cast<const uint8_t*>(sample));
    f->SetLayout(f->GetType()->GetOriginal(), offset, f->GetType()->GetSize());
    m_Fields.push_back(f);
    return f;
  }

  // A heap index over field as read back with that width (no root).
  CBTreeIndex* NewIndex(CField* field, uint32_t width = 32) {
    auto* index = new CBTreeIndex;
    std::vector<uint8_t> form(20, 0);
    for (int b = 0; b < 4; ++b) form[8 + b] = static_cast<uint8_t>(width >> (8 * b));
    EXPECT_TRUE(ReadStored(*index, form));
    index->GetField() = field;
    m_Indexes.push_back(index);
    return index;
  }

  // A new record of that number (and its text), held until the test ends.
 public:
  TKeyed* Keyed(int32_t number) {
    auto* object = new TKeyed;
    object->m_Number = number;
    object->m_Name = Name(number).c_str();
    m_Objects.emplace_back(object);
    return object;
  }
 protected:
  // Texts that order as their numbers do (for numbers 0 .. 99,999).
  static std::u16string Name(int32_t number) {
    std::u16string text = u"k00000";
    for (int d = 5; d >= 1 && number; --d, number /= 10) text[d] = static_cast<char16_t>(u'0' + number % 10);
    return text;
  }

  // The filed pairs, failing the test when an invariant is broken.
  BTreeIndexProbe::TFiled Filed(CBTreeIndex* index) {
    BTreeIndexProbe::TFiled filed;
    std::string why = BTreeIndexProbe::Check(*index, &filed);
    EXPECT_EQ(why, "");
    return filed;
  }

  static CBTreeLeaf* AsLeaf(CBTreeNode* node) { return node && node->IsLeaf() ? static_cast<CBTreeLeaf*>(node) : nullptr; }
  static CBTreeLeaf* LeafAt(CBTreeNode* root, uint32_t child) {
    return AsLeaf(child == 0 ? CBTreeNode::NodeOf(root->NodeItem(0)->m_Left)
                             : CBTreeNode::NodeOf(root->NodeItem(child - 1)->m_Right));
  }

  RegistryDouble* m_Registry = nullptr;
  CAnyMetadata* m_Class = nullptr;
  CField* m_NumberField = nullptr;
  CField* m_TextField = nullptr;
  std::vector<CField*> m_Fields;
  std::vector<CPtr<CBTreeIndex>> m_Indexes;  // held, as a collector would free them
  std::vector<CPtr<TKeyed>> m_Objects;
};

}  // namespace gnx::testing
