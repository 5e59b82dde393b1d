/*
 * Makes and checks the signatures on receipts, and hashes text, with OpenSSL. The signing and
 * checking functions take the key as an argument and keep no state; checking signs the same data
 * again and compares the two texts. Failures come back as an empty string or false, which callers
 * have to test for.
 */
#include "sdk/store/Receipts.h"

#include "engine/core/DataFolder.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdlib>

namespace tumblix::store {
namespace {

std::string Base64(const unsigned char* bytes, std::size_t n) {
    // Each started group of 3 bytes becomes 4 characters, so a 32-byte MAC gives 4 * 11 = 44. The
    // NUL that EVP_EncodeBlock adds lands on the string's own terminator.
    std::string out(4 * ((n + 2) / 3), '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(n));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::string Hex(const unsigned char* bytes, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

} // namespace

std::string ReceiptKey() {
    if (const char* env = std::getenv("TUMBLIX_STORE_KEY"); env && *env) return env;
    const auto path = DataFolder::Path() / "store.key";
    if (auto key = ReadFile(path); key && !key->empty()) return *key;
    unsigned char raw[32];
    if (RAND_bytes(raw, sizeof raw) != 1) {
        Debug::LogError("Store: no random bytes for the receipt key");
        return {};
    }
    std::string key = Hex(raw, sizeof raw);
    std::string error;
    if (!WriteFileAtomic(path, key, &error, 0600)) Debug::LogError("Store: receipt key not kept: " + error);
    return key;
}

std::string Sign(std::string_view key, std::string_view data) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &len))
        return {};
    return Base64(mac, len);
}

bool Verify(std::string_view key, std::string_view data, std::string_view signature) {
    // HMAC itself accepts an empty key, so without this line the empty result of a failed
    // ReceiptKey would still work as one.
    if (key.empty()) return false;
    const std::string expected = Sign(key, data);
    // Sizes are compared first because CRYPTO_memcmp reads expected.size() bytes from both sides.
    return !expected.empty() && expected.size() == signature.size() &&
           CRYPTO_memcmp(expected.data(), signature.data(), expected.size()) == 0;
}

std::string Sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr)) return {};
    return Hex(digest, len);
}

} // namespace tumblix::store
