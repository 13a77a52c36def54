#pragma once
// The kit's cryptography over libcrypto: key agreement (X25519), session
// keys derived from it (HMAC-SHA-256 extract and expand), authenticated
// encryption of each packet (ChaCha20-Poly1305 with a counter nonce), and
// the password proof (an HMAC over a challenge, keyed with the password).
#include <cstddef>
#include <cstdint>

namespace KitSecurity
{
const size_t kPublicKeySize = 32;
const size_t kKeySize = 32;
const size_t kTagSize = 16;
const size_t kProofSize = 32;
const size_t kChallengeSize = 16;

struct KeyPair
{
    unsigned char privateKey[kKeySize];
    unsigned char publicKey[kPublicKeySize];
};

void RandomBytes(void* out, size_t size);
bool GenerateKeyPair(KeyPair* keys);
// The two directions' keys from the agreed secret and the challenge; the
// side that connected sends with the first key, the other with the second.
bool DeriveSessionKeys(const KeyPair& own, const unsigned char peerPublicKey[kPublicKeySize],
                       const unsigned char* salt, size_t saltSize, bool connectingSide,
                       unsigned char sendKey[kKeySize], unsigned char receiveKey[kKeySize]);
// out receives size + kTagSize bytes.
bool Seal(const unsigned char key[kKeySize], uint64_t counter, const unsigned char* plain, size_t size,
          unsigned char* out);
// sealedSize includes the tag; out receives sealedSize - kTagSize bytes.
// False when the bytes were not sealed with that key and counter.
bool Open(const unsigned char key[kKeySize], uint64_t counter, const unsigned char* sealed, size_t sealedSize,
          unsigned char* out);
void PasswordProof(const void* password, size_t passwordSize, const unsigned char* message, size_t messageSize,
                   unsigned char out[kProofSize]);
// Compares without an early exit.
bool SameProof(const unsigned char a[kProofSize], const unsigned char b[kProofSize]);
} // namespace KitSecurity
