// A kernel for class-registry tests: the light registry of kernel/testing (an object
// cache that gives committed objects identifiers and a host double), over the
// metadata tests' kernel.
//
// Descriptors are keys into a table of hand-built classes, or, with m_ReadTexts, texts
// that the kernel's descriptor reader turns into classes as a real library's would be.
#pragma once

#include <gtest/gtest.h>

#include "../metadata/metadata_fixture.h"
#include "gnx/testing/registry_fixture.h"

namespace gnx::testing {

class RegistryTest : public MetadataTest {
 protected:
  RegistryTest() { m_HeapSize = 1 << 21; }
  // The kernel heap is a cache that gives committed objects identifiers.
  CSmallObjectCache* MakeHeap() override { return new IdentityCache; }
  void SetUp() override {
    MetadataTest::SetUp();
    InstallRegistryDouble(m_Host);
  }
  void TearDown() override {
    RemoveRegistryDouble(m_Host);
    MetadataTest::TearDown();
  }

  HostDouble m_Host;
};

}  // namespace gnx::testing
