// A kernel for object-model tests: the light kernel of kernel/testing (a process
// client, the kernel state and a small object cache as the kernel heap, recording
// transactions) under the names the kernel's own tests use.
#pragma once

#include <gtest/gtest.h>

#include "gnx/client.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/modificator.h"
#include "gnx/object.h"
#include "gnx/small_object_cache.h"
#include "gnx/testing/heap_fixture.h"
#include "gnx/transaction_link.h"
#include "gnxsys/info.h"
#include "gnxsys/thread.h"

namespace gnx::testing {

using FakeTransaction = RecordingTransaction;
using FakeDirectory = RecordingDirectory;
class KernelTest : public HeapTest {};

}  // namespace gnx::testing
