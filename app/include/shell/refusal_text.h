// What a person reads when the kernel refuses a start (or the town's builder its
// databases): what is wrong, naming the database file the kernel noted
// (gnx/database_refusal.h), and what to do about it, in the desktop's language, which
// is the interface language until a map gives one. The kernel's own reason, in the
// developers' words, goes to the debug log, which the text names.
#pragma once

#include <cstdint>
#include <string>

#include "gnx/database_refusal.h"

namespace qrl {

// The text for refusal in the program folder folder (a final '/' or none), in language
// (0 Russian, 1 Ukrainian, 2 English); frame is the string that says what did not
// happen ("The program does not start: %S", "The town is not made: %S").
std::u16string RefusalText(const gnx::TDatabaseRefusal& refusal, const std::u16string& folder, int32_t language,
                           uint32_t frame);

}  // namespace qrl
