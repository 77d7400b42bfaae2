// The heap's size from "memory.ini" in the program folder: missing file, 4,194,304
// and nothing written; missing or zero "Heap size", 4,194,304 written back.
#pragma once

#include <cstdint>

namespace gnxsys {
class CIniFile;
}

namespace gnx::internal {

uint32_t ReadHeapSizeSetting();
// Writes a default setting back to "memory.ini"; a write the disc refuses leaves the
// file as it was and is not raised (the default holds all the same).
void SaveSettingsBack(gnxsys::CIniFile& ini);

}  // namespace gnx::internal
