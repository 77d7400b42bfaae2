// Measuring on a sphere: great-circle lengths (haversine) and ring areas (spherical
// excess by L'Huilier's theorem), in degrees in and metres out.
#pragma once

#include <cstdint>

#include "gnxgraphics/coord.h"

namespace gnx::projections {

// radius × the sum of the central angles between consecutive points; fewer than two
// points give 0. Longitude steps across the antimeridian take the short way.
double GreatCircleLength(const TDoublePoint* points, uint32_t count, double radius);

// radius² × |the summed signed excesses of the triangles of each edge with the north
// pole|; the ring is closed from the last point to the first; fewer than three give 0.
double SphericalRingArea(const TDoublePoint* points, uint32_t count, double radius);

}  // namespace gnx::projections
