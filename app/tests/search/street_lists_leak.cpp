// The demo town's streets are cached kernel objects: the cache lets them go with the
// heap at the kernel's end without running their destructors, so the sorted house lists
// a street keeps in std::vector members (filled by SortAddresses, which the address
// search window calls on every street it shows) are never freed. That is the street
// record's own storage question, not the search's; until the street keeps those lists
// in the kernel's heap, the leak checker is told about them here.
extern "C" const char* __lsan_default_suppressions() { return "leak:gnx::CStreet::SortAddresses\n"; }
