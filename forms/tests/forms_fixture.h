// Test support of the window library: the kernel's light heap for window objects, the
// library started as the loader starts it, the driven clock and the recording window
// class of platform/testing, and a window class whose procedure is the toolkit's.
//
// Usage:
//   class RegistryTest : public gnx::testing::FormsTest {};
//   TEST_F(RegistryTest, ...) {
//     gnx::CPtr<gnx::CWindow> w(new gnx::CWindow);   // on the kernel heap
//     ...
//   }
// TearDown empties the library's registries before the heap goes, then destroys every
// window left.
#pragma once

#include <gtest/gtest.h>

#include "gnx/testing/heap_fixture.h"
#include "gnxforms/window.h"
#include "gnxforms/window_library.h"
#include "platform/testing/window_recorder.h"

namespace gnx::testing {

// "FormsProbe": a class of the program's module with CWindow::WndProc as procedure.
constexpr const char16_t* kProbeClass = u"FormsProbe";
void RegisterProbeClass();

class FormsTest : public HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    wmtest::BeginWindowTest();
    InitializeLibrary();
    RegisterProbeClass();
  }
  void TearDown() override {
    FinalizeLibrary();
    wmtest::EndWindowTest();
    HeapTest::TearDown();
  }
};

}  // namespace gnx::testing
