/*
 * Hashes a block of memory with OpenSSL's EVP interface and spells the digest as hex text; a
 * failure is logged and gives an empty string.
 */
#include "Runtime/Utilities/SHA1.h"

#include <openssl/evp.h>

#include "Runtime/Utilities/LogAssert.h"

std::string ComputeSHA1Hex(const void* data, size_t length)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // The chain stops at the first step that fails, so a null context is never used;
    // EVP_MD_CTX_free accepts null.
    bool ok = context != nullptr &&
              EVP_DigestInit_ex(context, EVP_sha1(), nullptr) == 1 &&
              EVP_DigestUpdate(context, data, length) == 1 &&
              EVP_DigestFinal_ex(context, digest, &digestLength) == 1;
    EVP_MD_CTX_free(context);
    if (!ok)
    {
        ErrorString("EVP_DigestFinal_ex (context, digest, &digestLength)");
        return std::string();
    }

    // Digests name cache folders on every cache look-up: no formatting call per byte.
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(digestLength * 2, '0');
    for (unsigned int i = 0; i < digestLength; ++i)
    {
        // High half first: the byte 0xA3 becomes "a3".
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return hex;
}
