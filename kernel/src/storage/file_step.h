// The steps of the storage layer that change a database's files or their folder, told
// to the hook a test sets (SetFileStepHook, gnx/database_files.h) before each is made.
#pragma once

namespace gnx::internal {

// Tells the hook, if any, that step is about to be made. Safe from any thread.
void NoteFileStep(const char* step);

}  // namespace gnx::internal
