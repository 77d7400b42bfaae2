// The name of the street ahead as the guidance strip shows it.
//
// A street of a town map is labelled with its settlement's name first ("Yasnohirsk
// Apple Lane"), which a map needs to tell towns apart but a driver inside that town
// does not: the strip is narrow and the town's name would push the street's own name
// out of it. The car counts as inside the settlement when the street it drives on is
// one of that settlement's streets.
#pragma once

namespace gnx {
class CAnyObject;
class CString;
}  // namespace gnx

namespace qrl {

// Sets name to the street's own name and returns true when ahead is a street of the
// same settlement as current (both streets of a town map, same non-zero settlement,
// ahead with a non-empty own name). Returns false and leaves name untouched otherwise
// (either is null or of another kind, the settlements differ or are unknown).
bool NameInsideSettlement(gnx::CAnyObject* ahead, gnx::CAnyObject* current, gnx::CString& name);

}  // namespace qrl
