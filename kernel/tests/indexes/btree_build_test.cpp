// Building an index from a whole collection (Create) makes the very tree that filing
// the records one by one makes: the same items at every depth, the same leaves, the
// same key buffers with their objects in filing order and their positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "btree_tree_fixture.h"
#include "gnx/array.h"

namespace gnx {
namespace {

using testing::TKeyed;
using BTreeBuildTest = testing::BTreeTreeTest;

// Every depth's key objects left to right, then every leaf's elements in chain order
// (a key buffer's objects with their positions), as text naming objects by number.
std::string Shape(CBTreeIndex* index, const std::vector<TKeyed*>& objects) {
  auto name = [&](CAnyObject* object) {
    for (size_t i = 0; i < objects.size(); ++i)
      if (objects[i] == object) return std::to_string(i);
    return std::string(object ? "?" : "null");
  };
  std::ostringstream out;
  CBTreeNode* root = index->GetRoot();
  if (!root) return "no root";
  int height = 1;
  for (CBTreeNode* node = root; !node->IsLeaf() && node->GetCount(); node = CBTreeNode::NodeOf(node->NodeItem(0)->m_Left))
    ++height;
  for (int level = 1; level < height; ++level) {
    CPtr<CAnyArray> keys(new CAnyArray);
    index->GetLevel(keys.Get(), level);
    out << "level " << level << ":";
    for (uint32_t i = 0; i < keys->GetCount(); ++i) out << ' ' << name(keys->DoGetInstance(i));
    out << '\n';
  }
  for (auto* leaf = static_cast<CBTreeLeaf*>(root->GetLeftmost(true)); leaf; leaf = leaf->GetRightLeaf()) {
    out << "leaf:";
    for (uint32_t i = 0; i < leaf->GetCount(); ++i) {
      CBLeafKey* element = leaf->Element(i);
      if (element->m_Position != CBLeafKey::kKeyBuffer) {
        out << ' ' << name(CBTreeNode::Target(element->m_Object)) << '@' << element->m_Position;
        continue;
      }
      CKeyBuffer* buffer = AsKeyBuffer(CBTreeNode::Target(element->m_Object));
      out << " [";
      for (uint32_t k = 0; buffer && k < buffer->GetCount(); ++k)
        out << ' ' << name(CBTreeNode::Target(buffer->Element(k)->m_Object)) << '@' << buffer->Element(k)->m_Position;
      out << " ]";
    }
    out << '\n';
  }
  return out.str();
}

TEST_F(BTreeBuildTest, CreateBuildsTheTreeThatFilingOneByOneBuilds) {
  enum TOrder { kRandom, kAscending, kDescending };
  struct TCase {
    const char* name;
    uint32_t width;
    int count;
    int keys;  // numbers from -keys / 2 on
    TOrder order;
    bool text;
  };
  const TCase cases[] = {
      {"width 3, many equal keys", 3, 600, 40, kRandom, false},
      {"width 4, distinct keys", 4, 500, 100000, kRandom, false},
      {"width 5, ascending", 5, 400, 0, kAscending, false},
      {"width 4, descending", 4, 400, 0, kDescending, false},
      {"width 32, about ten records a key", 32, 3000, 300, kRandom, false},
      {"width 32, one key", 32, 200, 1, kRandom, false},
      {"width 4, texts", 4, 500, 60, kRandom, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(c.width * 31 + uint32_t(c.count));
    std::vector<TKeyed*> objects;
    CPtr<CAnyArray> records(new CAnyArray);
    for (int i = 0; i < c.count; ++i) {
      int32_t number = c.order == kAscending    ? i
                       : c.order == kDescending ? c.count - i
                                                : int32_t(random() % uint32_t(c.keys)) - c.keys / 2;
      objects.push_back(Keyed(c.text ? std::abs(number) : number));
      records->DoAppend(objects.back());
    }
    CField* field = c.text ? m_TextField : m_NumberField;
    CBTreeIndex* built = NewIndex(field, c.width);
    built->Create(records.Get());
    CBTreeIndex* filed = NewIndex(field, c.width);
    for (size_t i = 0; i < objects.size(); ++i) filed->Append(objects[i], uint32_t(i), false);
    EXPECT_EQ(Shape(built, objects), Shape(filed, objects));
    EXPECT_EQ(Filed(built).size(), objects.size());

    // Built again over changed records, and then changed one by one, it still agrees.
    for (TKeyed* object : objects) object->m_Number = -object->m_Number / 2;
    built->Create(records.Get());
    filed->Clear();
    for (size_t i = 0; i < objects.size(); ++i) filed->Append(objects[i], uint32_t(i), false);
    EXPECT_EQ(Shape(built, objects), Shape(filed, objects));
    for (size_t i = 0; i < objects.size(); i += 3) {
      built->Delete(objects[i], false);
      filed->Delete(objects[i], false);
    }
    EXPECT_EQ(Shape(built, objects), Shape(filed, objects));
    Filed(built);
  }
}

}  // namespace
}  // namespace gnx
