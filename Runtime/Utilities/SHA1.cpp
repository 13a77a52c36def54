#include "Runtime/Utilities/SHA1.h"

#include <cstdio>
#include <openssl/evp.h>

#include "Runtime/Utilities/LogAssert.h"

std::string ComputeSHA1Hex(const void* data, size_t length)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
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

    std::string hex;
    hex.reserve(digestLength * 2);
    for (unsigned int i = 0; i < digestLength; ++i)
    {
        char byteText[3];
        std::snprintf(byteText, sizeof(byteText), "%02x", digest[i]);
        hex.append(byteText, 2);
    }
    return hex;
}
