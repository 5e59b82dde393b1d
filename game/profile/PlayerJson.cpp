/*
 * Converts the profile record to and from JSON. ToJson builds an ordered object, so the order of
 * its assignments is the key order of the file. FromJson asks one Reader for the same keys, and
 * the Reader checks each stored value before it touches the record, so a refused value leaves what
 * the record already held. Refusals are logged and their paths go into the caller's list, from
 * which MSave::LoadData decides whether to keep a copy of the file. A new field needs a line in
 * both functions, or it will not survive a save and a load.
 */
#include "game/profile/PlayerJson.h"

#include "engine/core/Log.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

namespace {

// The shortest decimal that reads back as the same float, held as the double it spells.
double ShortestDecimal(float value) {
    // The shortest form of a float is far below 32 characters, so the conversion has room and a
    // byte remains for the terminator that strtod needs.
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    *end = '\0';
    // Widening 0.8f directly would put 0.800000011920929 in the file; going through the text "0.8"
    // gives the double that is written as 0.8.
    return std::strtod(buffer, nullptr);
}

template <class Range> OrderedJson Array(const Range& values) {
    OrderedJson out = OrderedJson::array();
    // The cast fixes the element type whatever the iterator yields, which for std::vector<bool>
    // may be a proxy instead of a bool.
    for (auto v : values)
        out.push_back(static_cast<typename Range::value_type>(v));
    return out;
}

// Lays stored values over a record, one member per call. An absent key is skipped quietly, so the
// field keeps its value. The reader holds the source name by reference and the list by pointer, so
// both must outlive it; FromJson uses it only within one call.
class Reader {
public:
    Reader(const std::string& source, std::vector<std::string>* replaced)
        : source_(source), replaced_(replaced) {}

    // A stored value the record could not take: the next save writes something else over it.
    void Error(const std::string& path, const std::string& what) const {
        Note(path, what);
        if (replaced_) replaced_->push_back(path);
    }
    // A line only: what the record holds is what the file holds.
    void Note(const std::string& path, const std::string& what) const {
        tumblix::Debug::LogError("Profile \"" + source_ + "\": \"" + path + "\" " + what);
    }

    // The member as an object to read into, or none (absent, or an error line when it is not an object).
    const Json* Object(const Json& parent, const char* key, const std::string& path) const {
        auto it = parent.find(key);
        if (it == parent.end()) return nullptr;
        if (!it->is_object()) {
            Error(path, "is not an object; keeping its defaults");
            return nullptr;
        }
        // Points into the parent's own tree, so it is valid only while that JSON value is alive
        // and unchanged.
        return &*it;
    }

    template <class T>
    void Value(const Json& parent, const char* key, T& field, const std::string& path) const {
        auto it = parent.find(key);
        if (it == parent.end()) return;
        // Read writes the field only on success, so the dump shows the value being kept:
        // "newChest": "two" over a new record logs "is not an integer; keeping 0".
        if (const char* problem = Read(*it, field))
            Error(path, std::string(problem) + "; keeping " + Json(field).dump());
    }

    // A volume: any number from 0 to 1.
    void Volume(const Json& parent, const char* key, float& field, const std::string& path) const {
        auto it = parent.find(key);
        if (it == parent.end()) return;
        if (!it->is_number()) {
            Error(path, "is not a number; keeping " + Json(ShortestDecimal(field)).dump());
            return;
        }
        double v = it->get<double>();
        // Written as a negated test so that NaN, which fails both comparisons, is refused as well.
        if (!(v >= 0.0 && v <= 1.0)) {
            Error(path, "is outside 0 to 1; keeping " + Json(ShortestDecimal(field)).dump());
            return;
        }
        // The range was checked on the double, before rounding: 1.00000000001 is refused although
        // it would round to 1 as a float.
        field = static_cast<float>(v);
    }

    // An array of fixed length: stored entries replace the first ones, a bad entry keeps its value, and
    // the length stays what the record has.
    template <class Container>
    void Fixed(const Json& parent, const char* key, Container& field, const std::string& path) const {
        auto it = parent.find(key);
        if (it == parent.end()) return;
        if (!it->is_array()) {
            Error(path, "is not an array; keeping its defaults");
            return;
        }
        // Stops at the shorter of the two lengths. With custumiseData stored as [4, "x", 6], slots
        // 0 and 2 become 4 and 6, slot 1 keeps its 0 with an error for "custumiseData[1]", and
        // slots 3 to 6 are untouched.
        for (size_t i = 0; i < it->size() && i < field.size(); ++i) {
            // Read needs a real bool&, which an element of std::vector<bool> cannot give, so the
            // entry goes through a local copy. After a refusal the copy still holds the kept value
            // for the message.
            typename Container::value_type v = field[i];
            if (const char* problem = Read((*it)[i], v))
                Error(path + "[" + std::to_string(i) + "]",
                      std::string(problem) + "; keeping " + Json(v).dump());
            else
                field[i] = v;
        }
        // A short array loses nothing that was stored, so it is only noted; a long one loses its
        // tail, so its path joins the replaced list.
        if (it->size() < field.size())
            Note(path, "has " + std::to_string(it->size()) + " entries, not " + std::to_string(field.size()) +
                           "; the missing ones keep their defaults");
        else if (it->size() > field.size())
            Error(path, "has " + std::to_string(it->size()) + " entries, not " + std::to_string(field.size()) +
                            "; the extra ones are dropped");
    }

    // A growable list: replaced whole; bad entries are dropped.
    void List(const Json& parent, const char* key, std::vector<std::int32_t>& field,
              const std::string& path) const {
        auto it = parent.find(key);
        if (it == parent.end()) return;
        if (!it->is_array()) {
            Error(path, "is not an array; keeping its defaults");
            return;
        }
        // Collected aside, so the old list goes only once the stored value is known to be an
        // array. Order and duplicates are kept: [3, "x", 3] becomes 3, 3, and an empty array
        // empties the field.
        std::vector<std::int32_t> values;
        for (size_t i = 0; i < it->size(); ++i) {
            std::int32_t v = 0;
            if (const char* problem = Read((*it)[i], v))
                Error(path + "[" + std::to_string(i) + "]", std::string(problem) + "; dropped");
            else
                values.push_back(v);
        }
        field = std::move(values);
    }

private:
    // Each Read overload returns null on success, or a phrase that completes the error line, and
    // leaves out unchanged on failure. The type of the field picks the overload.
    static const char* Read(const Json& v, std::int32_t& out) {
        if (v.is_number_float()) {
            // A whole number written as a float (12345.0) is that number.
            const double d = v.get<double>();
            if (!std::isfinite(d) || d != std::trunc(d)) return "is not an integer";
            // Both limits are exact as doubles. The test must come before the cast, because
            // converting a double that does not fit is undefined behaviour.
            if (d < std::numeric_limits<std::int32_t>::min() || d > std::numeric_limits<std::int32_t>::max())
                return "is outside the 32-bit range";
            out = static_cast<std::int32_t>(d);
            return nullptr;
        }
        if (!v.is_number_integer()) return "is not an integer";
        // The parser holds non-negative integers as unsigned, so they are compared as such. Read
        // as signed 64-bit, 18446744073709551615 would turn into -1 and pass the range test.
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                return "is outside the 32-bit range";
            out = static_cast<std::int32_t>(u);
            return nullptr;
        }
        auto s = v.get<std::int64_t>();
        if (s < std::numeric_limits<std::int32_t>::min() || s > std::numeric_limits<std::int32_t>::max())
            return "is outside the 32-bit range";
        out = static_cast<std::int32_t>(s);
        return nullptr;
    }
    // Strict: the numbers 0 and 1 are refused, not taken as false and true.
    static const char* Read(const Json& v, bool& out) {
        if (!v.is_boolean()) return "is not a boolean";
        out = v.get<bool>();
        return nullptr;
    }
    static const char* Read(const Json& v, std::string& out) {
        if (!v.is_string()) return "is not a string";
        out = v.get<std::string>();
        return nullptr;
    }

    const std::string& source_;
    std::vector<std::string>* replaced_;
};

} // namespace

OrderedJson ToJson(const Player& p) {
    OrderedJson j = OrderedJson::object();
    j["name"] = p.name;
    // A braced list made up of pairs that start with a string becomes a JSON object, not an array
    // of arrays; the nested groups below rely on this too.
    j["walletData"] = {{"goldAmount", p.walletData.goldAmount}, {"gemAmount", p.walletData.gemAmount}};
    j["custumiseData"] = Array(p.custumiseData);
    j["ownedCharacters"] = Array(p.ownedCharacters);
    j["allChest"] = Array(p.allChest);
    j["newChest"] = p.newChest;
    // The table is stored as one flat list of 200 booleans without its shape: slot 2, element 5 is
    // entry 5 + 2 * 20 = 45. Another column count would move the entries of existing files to
    // other cells.
    j["ownedBodyElement"] = {{"array", Array(p.ownedBodyElement.cells())}};
    j["rewards"] = {{"isFreeSpin", p.rewards.isFreeSpin},
                    {"isFreePoint", p.rewards.isFreePoint},
                    {"dailyChestPoint", p.rewards.dailyChestPoint},
                    {"isOpened", p.rewards.isOpened}};
    j["ads"] = {{"characteAds", p.ads.characteAds}};
    j["setting"] = {{"MusicSound", ShortestDecimal(p.setting.MusicSound)},
                    {"UISound", ShortestDecimal(p.setting.UISound)},
                    {"vibration", p.setting.vibration}};
    j["spinPoint"] = p.spinPoint;
    j["experience"] = {{"battleExperience", p.experience.battleExperience},
                       {"lvl", p.experience.lvl},
                       {"isPremium", p.experience.isPremium}};
    j["creditedBattlePoint"] = p.creditedBattlePoint;
    j["rateUsPaid"] = p.rateUsPaid;
    return j;
}

void FromJson(const Json& j, Player& p, const std::string& source, std::vector<std::string>* replaced) {
    Reader in(source, replaced);
    in.Value(j, "name", p.name, "name");
    if (const Json* w = in.Object(j, "walletData", "walletData")) {
        in.Value(*w, "goldAmount", p.walletData.goldAmount, "walletData.goldAmount");
        in.Value(*w, "gemAmount", p.walletData.gemAmount, "walletData.gemAmount");
        // A negative balance is a valid integer and is kept as stored; it only earns a log line.
        if (p.walletData.goldAmount < 0)
            in.Note("walletData.goldAmount", "is negative (" + std::to_string(p.walletData.goldAmount) + ")");
        if (p.walletData.gemAmount < 0)
            in.Note("walletData.gemAmount", "is negative (" + std::to_string(p.walletData.gemAmount) + ")");
    } else if (!j.contains("walletData")) {
        // Reached only when the key is absent, since Object has already reported a wallet of the
        // wrong type.
        in.Note("walletData", "is missing; the wallet starts at " + std::to_string(p.walletData.goldAmount) +
                                  " gold and " + std::to_string(p.walletData.gemAmount) + " gems");
    }
    in.Fixed(j, "custumiseData", p.custumiseData, "custumiseData");
    in.List(j, "ownedCharacters", p.ownedCharacters, "ownedCharacters");
    in.Fixed(j, "allChest", p.allChest, "allChest");
    in.Value(j, "newChest", p.newChest, "newChest");
    if (const Json* m = in.Object(j, "ownedBodyElement", "ownedBodyElement")) {
        // The table gives only const access to its cells, so they are copied, overlaid and put
        // back. Fixed keeps the length, so SetCells has nothing to add or drop.
        std::vector<bool> cells = p.ownedBodyElement.cells();
        in.Fixed(*m, "array", cells, "ownedBodyElement.array");
        p.ownedBodyElement.SetCells(std::move(cells));
    }
    if (const Json* r = in.Object(j, "rewards", "rewards")) {
        in.Value(*r, "isFreeSpin", p.rewards.isFreeSpin, "rewards.isFreeSpin");
        in.Value(*r, "isFreePoint", p.rewards.isFreePoint, "rewards.isFreePoint");
        in.Value(*r, "dailyChestPoint", p.rewards.dailyChestPoint, "rewards.dailyChestPoint");
        in.Value(*r, "isOpened", p.rewards.isOpened, "rewards.isOpened");
    }
    if (const Json* a = in.Object(j, "ads", "ads"))
        in.Value(*a, "characteAds", p.ads.characteAds, "ads.characteAds");
    if (const Json* s = in.Object(j, "setting", "setting")) {
        in.Volume(*s, "MusicSound", p.setting.MusicSound, "setting.MusicSound");
        in.Volume(*s, "UISound", p.setting.UISound, "setting.UISound");
        in.Value(*s, "vibration", p.setting.vibration, "setting.vibration");
    }
    in.Value(j, "spinPoint", p.spinPoint, "spinPoint");
    if (const Json* e = in.Object(j, "experience", "experience")) {
        in.Value(*e, "battleExperience", p.experience.battleExperience, "experience.battleExperience");
        in.Value(*e, "lvl", p.experience.lvl, "experience.lvl");
        in.Value(*e, "isPremium", p.experience.isPremium, "experience.isPremium");
    }
    in.Value(j, "creditedBattlePoint", p.creditedBattlePoint, "creditedBattlePoint");
    in.Value(j, "rateUsPaid", p.rateUsPaid, "rateUsPaid");
}
