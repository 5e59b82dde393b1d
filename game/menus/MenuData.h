// The menu scene's designer values, "Menu/Menu": its texts by key and the wallet display's coin flights.
#pragma once

#include "engine/core/Resources.h"

#include <map>
#include <string>

struct MenuData {
    std::map<std::string, std::string> texts;
    int maxCoin = 20;
    float spread = 30;
    float minAnimDuration = 0.5f;
    float maxAnimDuration = 0.9f;

    // The text of a key; the key itself when the data has none.
    std::string Text(const std::string& key) const {
        auto it = texts.find(key);
        return it == texts.end() ? key : it->second;
    }

    static MenuData FromJson(const tumblix::ResourceReader& in) {
        MenuData d;
        if (in.Has("texts"))
            for (const auto& [key, value] : in.Field("texts").Json().items())
                d.texts[key] = in.Field("texts").String(key);
        if (in.Has("coinFlight")) {
            const tumblix::ResourceReader coins = in.Field("coinFlight");
            d.maxCoin = coins.IntOr("maxCoin", d.maxCoin, 0, 200);
            d.spread = coins.FloatOr("spread", d.spread, 0, 500);
            d.minAnimDuration = coins.FloatOr("minAnimDuration", d.minAnimDuration, 0.5f, 0.9f);
            d.maxAnimDuration = coins.FloatOr("maxAnimDuration", d.maxAnimDuration, 0.9f, 2.0f);
        }
        return d;
    }
};
