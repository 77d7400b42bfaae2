// The heap's size from "memory.ini" in the program folder: missing file, 4,194,304
// and nothing written; missing or zero "Heap size", 4,194,304 written back.
#pragma once

#include <cstdint>

namespace gnx::internal {

uint32_t ReadHeapSizeSetting();

}  // namespace gnx::internal
