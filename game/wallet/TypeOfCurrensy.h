// The game's two currencies. The member names are also the currency texts of the analytics resource events.
#pragma once

#include <cstdint>
#include <map>

namespace Assets::Scripts::Wallet {

enum class TypeOfCurrensy { Gold = 0, Gem = 1 };

// "Gold" or "Gem"; a value outside the enumeration gives its number in decimal.
const char* ToString(TypeOfCurrensy type);
bool IsCurrency(TypeOfCurrensy type);

// The wallet's balances by currency.
using CurrensyDictionary = std::map<TypeOfCurrensy, std::int32_t>;

} // namespace Assets::Scripts::Wallet
