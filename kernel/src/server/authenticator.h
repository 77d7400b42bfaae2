// Authenticators as they are kept: a salted slow hash of the secret (argon2id through
// libsodium's crypto_pwhash_str, its text form without the terminator), never the
// secret itself. Nothing here logs or keeps a secret.
#pragma once

#include <cstddef>

#include "gnx/buffer.h"

namespace gnx::authenticator {

// hash receives the hash of secret's bytes; false, hash untouched, when none can be
// made (no memory for the hash).
bool Hash(const CAnyBuffer& secret, CAnyBuffer& hash);

// Whether secret's bytes are the ones hash was made from. False for an empty or
// malformed hash.
bool Verify(const CAnyBuffer& hash, const CAnyBuffer& secret);

// Overwrites size bytes at p with zeros in a way the optimiser keeps.
void Wipe(void* p, size_t size);

// Whether the two byte strings are equal, in time that depends on their lengths only.
bool EqualBytes(const void* a, uint32_t aSize, const void* b, uint32_t bSize);

}  // namespace gnx::authenticator
