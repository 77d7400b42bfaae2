#include "transactions/object_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "../containers/container_fixture.h"

namespace gnx {
namespace {

using testing::TElement;

class ObjectListTest : public testing::ContainerTest {};

// Every change an array allows, at random, checked after each against a plain vector:
// the list must answer membership and the first position as a walk would, above all
// once it is long enough to answer through its hash.
TEST_F(ObjectListTest, AnswersAsAWalkWouldThroughEveryKindOfChange) {
  std::vector<TElement*> pool;
  for (int i = 0; i < 60; ++i) pool.push_back(new TElement);
  auto* list = new CObjectList;
  std::vector<CAnyObject*> model;
  std::mt19937 random(117);
  auto any = [&](uint32_t n) { return uint32_t(random() % n); };

  for (int step = 0; step < 3000; ++step) {
    CAnyObject* object = pool[any(uint32_t(pool.size()))];
    uint32_t kind = any(100);
    if (kind < 70) {  // appends dominate, as in a transaction
      list->DoAppend(object);
      model.push_back(object);
    } else if (kind < 78) {
      uint32_t at = any(uint32_t(model.size()) + 1);
      list->DoInsert(at, object);
      model.insert(model.begin() + at, object);
    } else if (kind < 90 && !model.empty()) {
      uint32_t at = any(uint32_t(model.size()));
      list->DoDelete(at);
      model.erase(model.begin() + at);
    } else if (kind < 98 && !model.empty()) {
      uint32_t at = any(uint32_t(model.size()));
      list->DoSetInstance(at, object);
      model[at] = object;
    } else if (kind < 99) {
      list->DoRemove(object);
      auto at = std::find(model.begin(), model.end(), object);
      if (at != model.end()) model.erase(at);
    } else {
      list->Clear();
      model.clear();
    }
    ASSERT_EQ(list->GetCount(), model.size()) << step;
    for (TElement* probe : pool) {
      auto at = std::find(model.begin(), model.end(), probe);
      CAnyDomain::TIterator it;
      ASSERT_EQ(list->IsExist(probe), at != model.end()) << step;
      ASSERT_EQ(list->DoFind(it, probe), at != model.end()) << step;
      if (at != model.end()) { ASSERT_EQ(it.m_Position, uint32_t(at - model.begin())) << step; }
    }
  }
  delete list;
  for (TElement* object : pool) delete object;
}

}  // namespace
}  // namespace gnx
