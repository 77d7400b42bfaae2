#include "authenticator.h"

#include <sodium.h>

#include <cstring>

namespace gnx::authenticator {
namespace {

// The cost of one hash: libsodium's interactive limits (a fraction of a second and
// 64 MiB on a desktop machine), as suits a log-in.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

bool Ready() { return sodium_init() >= 0; }

const char* Bytes(const CAnyBuffer& buffer) {
  const void* p = buffer.GetBuffer();
  return p ? static_cast<const char*>(p) : "";
}

}  // namespace

bool Hash(const CAnyBuffer& secret, CAnyBuffer& hash) {
  if (!Ready()) return false;
  char text[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(text, Bytes(secret), secret.GetSize(), kOpsLimit, kMemLimit) != 0) return false;
  const uint32_t length = static_cast<uint32_t>(strnlen(text, sizeof text));
  hash.Clear();
  hash.Write(0, length, text);
  return true;
}

bool Verify(const CAnyBuffer& hash, const CAnyBuffer& secret) {
  const uint32_t length = hash.GetSize();
  if (length == 0 || length >= crypto_pwhash_STRBYTES || !Ready()) return false;
  char text[crypto_pwhash_STRBYTES] = {};
  hash.Read(0, length, text);
  // A stored hash with a terminator inside is no hash of ours.
  if (strnlen(text, sizeof text) != length) return false;
  return crypto_pwhash_str_verify(text, Bytes(secret), secret.GetSize()) == 0;
}

void Wipe(void* p, size_t size) {
  if (p && size) sodium_memzero(p, size);
}

bool EqualBytes(const void* a, uint32_t aSize, const void* b, uint32_t bSize) {
  if (aSize != bSize) return false;
  if (aSize == 0) return true;
  return sodium_memcmp(a, b, aSize) == 0;
}

}  // namespace gnx::authenticator
