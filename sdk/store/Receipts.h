// Receipt signatures: HMAC-SHA256 under the store's receipt key, base64 text; and SHA-256 digests.
#pragma once

#include <string>
#include <string_view>

namespace tumblix::store {

// The receipt key: $TUMBLIX_STORE_KEY when set, else the key kept in "store.key" in the data folder
// (made from random bytes the first time, readable by the owner only).
std::string ReceiptKey();

// Base64 of HMAC-SHA256(key, data).
std::string Sign(std::string_view key, std::string_view data);
// Compares in constant time.
bool Verify(std::string_view key, std::string_view data, std::string_view signature);

// Lower-case hex of SHA-256(data).
std::string Sha256Hex(std::string_view data);

} // namespace tumblix::store
