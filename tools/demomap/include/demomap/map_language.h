// The interface language of a map that exists already: the byte of its start-up record
// that the program shows its texts by (0 Russian, 1 Ukrainian, 2 English), and the same
// byte of the folder's system database, in which the registry reads the field aliases.
//
// SetMapLanguage rewrites that byte of the folder's demo map (kDatabaseFile) and of its
// system database ("gnxkernel.gnx"), each with the sum of page 0 that covers it, and
// nothing else of either file: both new files are written beside the old ones before
// either is renamed over its old one, so a failure while writing leaves both as they
// were. It refuses (with the reason in error, both files untouched) while the program
// runs on the folder, when the folder has no map or no system database, when page 0 of
// either is not a sound page of its kind, when either holds a commit the program has
// not finished (its backup count is not 0: the next start completes it from the ".bkp"
// copy, which would bring the old byte back), and when a start of the program was cut
// off (the system database's start journal "gnxkernel.jnl" is there: the next start
// puts the file back as that start found it).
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
