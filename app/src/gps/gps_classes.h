// The GPS classes of the program's registration table: the four GPS records and the
// NMEA parser, which stand together in the table.
#pragma once

namespace qrl {

// Registers the GPS records (CGpsData, CCoordGpsData, CSatteliteGpsData,
// CPrecisionGpsData) and CNmeaParser, in that order, with their factories and
// descriptors. Errors raised by the class registry pass to the caller.
void RegisterGpsClasses();

}  // namespace qrl
