// The time stamp that begins every line of the error log: "dd-MMM-yy HH:mm:ss" in
// English, local time, then three blanks ("05-Mar-07 09:04:07   ").
//
// It reads the clock of the time service (time_source.h), so a test fixes the stamp by
// installing a fixed clock and zone.
#pragma once

#include <string>

namespace gnxsys::log_stamp {

// The stamp of now, blanks included. Empty when asked again from inside the time
// service while it formats the stamp (its own failure reports come back here).
std::u16string Now();

}  // namespace gnxsys::log_stamp
