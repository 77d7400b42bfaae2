// The interface language of a map that exists already: the byte of its start-up record
// that the program shows its texts by (0 Russian, 1 Ukrainian, 2 English).
//
// SetMapLanguage rewrites that byte of the folder's demo map (kDatabaseFile) and the
// sum of page 0 that covers it, and nothing else of the map: the new file is written
// beside the old one and renamed over it, so a failure at any point leaves the old
// map as it was. It refuses (with the reason in error, the map untouched) while the
// program runs on the folder, when the folder has no map, when page 0 is not a sound
// map page, and when the map holds a commit the program has not finished (its backup
// count is not 0: the next start completes it from the ".bkp" copy, which would bring
// the old byte back).
#pragma once

#include <cstdint>
#include <string>

namespace demomap {

// The language a name gives: "ru", "uk", "en" (any case) or "0", "1", "2"; -1 for
// anything else.
int32_t LanguageFromName(const std::string& name);

// REQUIRES: language is 0, 1 or 2.
bool SetMapLanguage(const std::string& folder, int32_t language, std::string& error);

}  // namespace demomap
