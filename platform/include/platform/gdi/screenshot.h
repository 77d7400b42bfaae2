// PNG pictures of what a DC shows, for tests and for people.
#pragma once

#include <string>

#include "platform/gdi/types.h"

namespace platform {

// Writes the surface under dc (the screen for 0; a window DC's surface is the
// screen) as an 8-bit RGB PNG file at path. False when the file cannot be written.
bool SavePng(HDC dc, const std::string& path);

}  // namespace platform
