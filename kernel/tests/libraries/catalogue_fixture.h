// Shared helpers of the catalogue tests: the fixture modules, readelf's view of them,
// and a server library list of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gnx/library.h"
#include "gnx/library_list.h"
#include "gnx/ptr.h"
#include "gnxsys/library.h"
#include "metadata/metadata_fixture.h"
#include "platform/utf16.h"

namespace gnx::testing {

inline const std::string kFixtures = GNX_KERNEL_FIXTURES;
inline std::string FixturePath(const std::string& file) { return kFixtures + "/" + file; }

inline std::vector<std::string> Lines(const std::string& command) {
  std::vector<std::string> lines;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return lines;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe.get())) lines.emplace_back(buffer);
  return lines;
}

inline std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

inline std::string Utf8(const CString& text) { return platform::ToUtf8(text.GetBuffer()); }

// Names of a list's elements, in order.
template <class T>
std::vector<std::string> Names(CArray<T>* list) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < list->GetCount(); ++i) names.push_back(Utf8(list->GetAt(i)->GetNameText()));
  return names;
}

inline std::vector<std::string> Texts(CArray<CString>* list) {
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < list->GetCount(); ++i) texts.push_back(Utf8(*list->GetAt(i)));
  return texts;
}

class TestLibraryList : public ILibraryList {
 public:
  CArray<CLibrary>* GetLibraries() override { return m_List.Get(); }
  // On the kernel heap, made by the test's set-up and let go by its tear-down, before
  // the heap goes. Counted, as the server counts its own list: a collection run because
  // an allocation missed (a long export list walked) frees every object nothing counts,
  // and the fixture's own memory is no kernel stack it would search.
  CPtr<CArray<CLibrary>> m_List;
};

// A kernel with a server library list and modules connected by file name.
class CatalogueTest : public MetadataTest {
 protected:
  void SetUp() override {
    MetadataTest::SetUp();
    m_List.m_List = new CArray<CLibrary>;
    SetLibraryList(&m_List);
  }
  void TearDown() override {
    SetLibraryList(nullptr);
    m_List.m_List = nullptr;
    for (gnxsys::CLibrary* module : m_Modules) delete module;
    MetadataTest::TearDown();
  }

  gnxsys::CLibrary* Load(const std::string& file) {
    auto* module = new gnxsys::CLibrary;
    module->Connect(platform::FromUtf8(FixturePath(file)).c_str());
    EXPECT_TRUE(module->IsConnected()) << file;
    m_Modules.push_back(module);
    return module;
  }
  // A new entry named file, refreshed from that fixture.
  CLibrary* Refreshed(const std::string& file) {
    auto* entry = new CLibrary;
    entry->GetName()->SetBuffer(platform::FromUtf8(file).c_str());
    EXPECT_TRUE(entry->Refresh(Load(file)));
    return entry;
  }

  TestLibraryList m_List;
  std::vector<gnxsys::CLibrary*> m_Modules;
};

}  // namespace gnx::testing
