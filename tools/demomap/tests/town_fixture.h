// Test support of the demo town: each test case runs on a copy of a program folder in
// which the builder made the map (the test kernel's template, made at build time by
// the builder program), with the kernel started there as the program starts it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/array.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnxgeo/layer.h"
#include "platform/utf16.h"

namespace demomap::testing {

// The bytes of a file; empty when it cannot be read.
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Utf8(const char16_t* text) { return platform::ToUtf8(text ? text : u""); }
inline std::string Utf8(const gnx::CString& text) { return Utf8(text.GetBuffer()); }

// The order of texts without regard to case, written down from the rule the system
// keeps (simple per-unit folding of Latin, Latin-1 and Cyrillic capitals, then the
// order of code units), independently of the kernel's own comparison.
inline char16_t Fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
  return c;
}
inline bool FoldedLess(const std::u16string& a, const std::u16string& b) {
  std::u16string fa = a, fb = b;
  for (char16_t& c : fa) c = Fold(c);
  for (char16_t& c : fb) c = Fold(c);
  return fa < fb;
}

class TownTest : public gnx::testing::StartedKernelTest {
 protected:
  // The map is opened as the program opens it: made the active database (its texts
  // are in its language), with the resource database attached. The point icons are
  // objects of the resource database, which a stored reference reads only once that
  // database is attached: the kernel does not attach it for a reference on its own.
  void SetUp() override {
    gnx::testing::StartedKernelTest::SetUp();
    gnx::CDatabaseProxy* proxy = Server()->GetDatabaseProxy(gnx::CString(kDatabaseName));
    ASSERT_NE(proxy, nullptr);
    gnx::CClient::SetActiveDBProxy(proxy);
    ASSERT_NE(Server()->GetResourceDatabase(), nullptr);
  }

  gnx::CDatabase* Map() {
    gnx::CDatabase* map = Server()->GetDatabase(gnx::CString(kDatabaseName));
    EXPECT_NE(map, nullptr) << "the demo map is registered in the folder's system database";
    return map;
  }
  gnx::CPackage* Package(const char16_t* name) {
    gnx::CDatabase* map = Map();
    return map ? map->GetObjectPackage()->GetPackage(gnx::CString(name), false) : nullptr;
  }
  // The table of the layers' package with that name (case ignored); null when none.
  gnx::CTable* Table(const char16_t* name) {
    gnx::CPackage* layers = Package(kLayersPackage);
    gnx::CArray<gnx::CAnyObject>* objects = layers ? layers->GetObjects() : nullptr;
    for (uint32_t i = 0; objects && i < objects->GetCount(); ++i)
      if (auto* table = dynamic_cast<gnx::CTable*>(objects->GetAt(i)); table && table->GetName()->IsEqual(name, false))
        return table;
    return nullptr;
  }
  gnx::CLayer* Layer(const char16_t* name) { return dynamic_cast<gnx::CLayer*>(Table(name)); }
};

}  // namespace demomap::testing
