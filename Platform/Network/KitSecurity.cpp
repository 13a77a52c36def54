/*
 * Wraps libcrypto to take a connection from two key pairs to sealed packets. Each side makes a
 * pair with GenerateKeyPair, gives DeriveSessionKeys the other's public key and a salt both share,
 * and gets one key per direction. Seal and Open then work with those keys and a packet counter,
 * which both ends must agree on because it isn't part of the sealed bytes. No connection state is
 * kept here between calls.
 */
#include "Platform/Network/KitSecurity.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstring>
#include <random>

namespace KitSecurity
{
namespace
{
void Hmac(const void* key, size_t keySize, const unsigned char* message, size_t messageSize, unsigned char out[32])
{
    unsigned int length = 32;
    // An empty key is a valid HMAC key; libcrypto wants a pointer all the same.
    static const unsigned char kNoKey = 0;
    HMAC(EVP_sha256(), keySize > 0 ? key : &kNoKey, (int)keySize, message, messageSize, out, &length);
}

// Puts the counter in the last eight bytes, highest byte first, behind four zero bytes. Counter
// 258 (0x0102) gives nonce[10] = 1 and nonce[11] = 2 with the rest zero, so different counters
// never share a nonce.
void Nonce(uint64_t counter, unsigned char nonce[12])
{
    std::memset(nonce, 0, 12);
    for (int i = 0; i < 8; ++i)
        nonce[4 + i] = (unsigned char)(counter >> (56 - 8 * i));
}

// Frees the context on every way out of Seal and Open, whose chains of calls can stop at any step;
// freeing null does nothing.
struct CipherContext
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(context); }
};

struct Key
{
    EVP_PKEY* key = nullptr;
    ~Key() { EVP_PKEY_free(key); }
};
} // namespace

void RandomBytes(void* out, size_t size)
{
    if (RAND_bytes(static_cast<unsigned char*>(out), (int)size) == 1)
        return;
    // Only when libcrypto has no entropy source: the system's generator.
    std::random_device device;
    unsigned char* bytes = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (unsigned char)device();
}

// Any 32 random bytes can serve as an X25519 private key, so no draw is rejected; the public half
// is computed from them.
bool GenerateKeyPair(KeyPair* keys)
{
    RandomBytes(keys->privateKey, kKeySize);
    Key key;
    key.key = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, keys->privateKey, kKeySize);
    size_t length = kPublicKeySize;
    return key.key != nullptr && EVP_PKEY_get_raw_public_key(key.key, keys->publicKey, &length) == 1 &&
           length == kPublicKeySize;
}

bool DeriveSessionKeys(const KeyPair& own, const unsigned char peerPublicKey[kPublicKeySize],
                       const unsigned char* salt, size_t saltSize, bool connectingSide,
                       unsigned char sendKey[kKeySize], unsigned char receiveKey[kKeySize])
{
    Key ownKey, peerKey;
    ownKey.key = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, own.privateKey, kKeySize);
    peerKey.key = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peerPublicKey, kPublicKeySize);
    if (ownKey.key == nullptr || peerKey.key == nullptr)
        return false;
    EVP_PKEY_CTX* derive = EVP_PKEY_CTX_new(ownKey.key, nullptr);
    unsigned char shared[32];
    size_t sharedSize = sizeof(shared);
    const bool agreed = derive != nullptr && EVP_PKEY_derive_init(derive) == 1 &&
                        EVP_PKEY_derive_set_peer(derive, peerKey.key) == 1 &&
                        EVP_PKEY_derive(derive, shared, &sharedSize) == 1 && sharedSize == sizeof(shared);
    // Released before the result is tested, so the failure return doesn't leak it.
    EVP_PKEY_CTX_free(derive);
    if (!agreed)
        return false;
    // Extract, then one expanded block per direction.
    unsigned char pseudoRandomKey[32];
    Hmac(salt, saltSize, shared, sizeof(shared), pseudoRandomKey);
    unsigned char first[32], second[32];
    const unsigned char firstInfo[] = { 'c', '2', 's', 1 };
    Hmac(pseudoRandomKey, sizeof(pseudoRandomKey), firstInfo, sizeof(firstInfo), first);
    // The second block chains on the first: its input is those 32 bytes, then the label and block
    // number 2. Copying 4 bytes leaves out the literal's terminator.
    unsigned char secondInfo[32 + 4];
    std::memcpy(secondInfo, first, 32);
    std::memcpy(secondInfo + 32, "s2c\x02", 4);
    Hmac(pseudoRandomKey, sizeof(pseudoRandomKey), secondInfo, sizeof(secondInfo), second);
    // The two ends must pass opposite connectingSide values, so that the key one sends with is the
    // key the other receives with.
    std::memcpy(sendKey, connectingSide ? first : second, kKeySize);
    std::memcpy(receiveKey, connectingSide ? second : first, kKeySize);
    OPENSSL_cleanse(shared, sizeof(shared));
    OPENSSL_cleanse(pseudoRandomKey, sizeof(pseudoRandomKey));
    return true;
}

// A key and counter pair must not serve two different packets, or ChaCha20 repeats its keystream.
// 100 plain bytes give 100 encrypted ones and the tag at out + 100, 116 in all.
bool Seal(const unsigned char key[kKeySize], uint64_t counter, const unsigned char* plain, size_t size,
          unsigned char* out)
{
    CipherContext cipher;
    unsigned char nonce[12];
    Nonce(counter, nonce);
    int length = 0;
    int tail = 0;
    // The cipher is chosen before the nonce length can be set, and the length before key and nonce
    // go in. An empty packet skips the update and yields only a tag.
    return cipher.context != nullptr &&
           EVP_EncryptInit_ex(cipher.context, EVP_chacha20_poly1305(), nullptr, nullptr, nullptr) == 1 &&
           EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr) == 1 &&
           EVP_EncryptInit_ex(cipher.context, nullptr, nullptr, key, nonce) == 1 &&
           (size == 0 || EVP_EncryptUpdate(cipher.context, out, &length, plain, (int)size) == 1) &&
           EVP_EncryptFinal_ex(cipher.context, out + length, &tail) == 1 &&
           EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_AEAD_GET_TAG, (int)kTagSize, out + size) == 1;
}

bool Open(const unsigned char key[kKeySize], uint64_t counter, const unsigned char* sealed, size_t sealedSize,
          unsigned char* out)
{
    // Keeps the unsigned subtraction below from wrapping.
    if (sealedSize < kTagSize)
        return false;
    const size_t size = sealedSize - kTagSize;
    CipherContext cipher;
    unsigned char nonce[12];
    Nonce(counter, nonce);
    unsigned char tag[kTagSize];
    std::memcpy(tag, sealed + size, kTagSize);
    int length = 0;
    int tail = 0;
    // Decrypted bytes reach out before the final call checks the tag, so on false the caller must
    // discard what out holds.
    return cipher.context != nullptr &&
           EVP_DecryptInit_ex(cipher.context, EVP_chacha20_poly1305(), nullptr, nullptr, nullptr) == 1 &&
           EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr) == 1 &&
           EVP_DecryptInit_ex(cipher.context, nullptr, nullptr, key, nonce) == 1 &&
           (size == 0 || EVP_DecryptUpdate(cipher.context, out, &length, sealed, (int)size) == 1) &&
           EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_AEAD_SET_TAG, (int)kTagSize, tag) == 1 &&
           EVP_DecryptFinal_ex(cipher.context, out + length, &tail) == 1;
}

void PasswordProof(const void* password, size_t passwordSize, const unsigned char* message, size_t messageSize,
                   unsigned char out[kProofSize])
{
    Hmac(password, passwordSize, message, messageSize, out);
}

bool SameProof(const unsigned char a[kProofSize], const unsigned char b[kProofSize])
{
    return CRYPTO_memcmp(a, b, kProofSize) == 0;
}
} // namespace KitSecurity
