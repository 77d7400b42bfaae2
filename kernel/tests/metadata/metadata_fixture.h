// Shared helpers of the metadata tests: a kernel with a fixed interface language and
// stream helpers for stored forms.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gnx/language_link.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "object_fixture.h"

namespace gnx::testing {

using MetadataLanguage = FixedLanguage;
class MetadataTest : public LanguageHeapTest {};

inline std::vector<uint8_t> StoredBytes(CAnyObject& object) {
  CStream s;
  s.SetLocalFlags(CAnyObject::kStorageStream);
  EXPECT_TRUE(object.ObjectToBuffer(&s));
  const auto* p = static_cast<const uint8_t*>(s.GetBuffer());
  return p ? std::vector<uint8_t>(p, p + s.GetSize()) : std::vector<uint8_t>();
}

// Reads bytes into object through a storage stream; whether the reader accepted them
// and used every byte.
inline bool ReadStored(CAnyObject& object, const std::vector<uint8_t>& bytes, bool* atEnd = nullptr) {
  CStream s;
  s.SetLocalFlags(CAnyObject::kStorageStream);
  if (!bytes.empty()) s.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  s.Seek(0);
  bool ok = object.ObjectFromBuffer(&s);
  if (atEnd) *atEnd = s.IsEnd();
  return ok;
}

// A stored form cut at every length is refused; bit-flipped and garbage forms (up to
// garbageMax bytes) are read without overrunning anything, whatever they answer.
template <class T>
void ExpectBrokenFormsReadSafely(const std::vector<uint8_t>& form, unsigned seed, unsigned garbageMax) {
  for (size_t cut = 0; cut < form.size(); ++cut) {
    T element;
    EXPECT_FALSE(ReadStored(element, std::vector<uint8_t>(form.begin(), form.begin() + cut))) << cut;
  }
  std::mt19937 random(seed);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = form;
    if (round % 2) {
      bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    } else {
      bytes.resize(random() % garbageMax);
      for (auto& b : bytes) b = static_cast<uint8_t>(random());
    }
    T element;
    ReadStored(element, bytes);
  }
}

inline void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(i < 8 ? static_cast<uint8_t>(value >> (8 * i)) : 0);
}

// The stored form of an 8-bit-safe text.
inline void PutText(std::vector<uint8_t>& out, const std::u16string& text) {
  Put(out, text.size(), 4);
  out.push_back(0);
  for (char16_t c : text) out.push_back(static_cast<uint8_t>(c));
}

inline std::u16string Text(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

}  // namespace gnx::testing
