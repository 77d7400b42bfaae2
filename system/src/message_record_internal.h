// The sink's side of message_record.h.
#pragma once

namespace gnxsys::message_record {

// Keeps key and text (null as empty) among the recent messages.
void Note(const char16_t* key, const char16_t* text);

}  // namespace gnxsys::message_record
