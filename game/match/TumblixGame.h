// The fixed configuration of a match and the names of the room and player properties through which the
// clients of a room coordinate the lobby start and the match; also where the local player last reached a
// checkpoint.
#pragma once

#include "engine/math/Types.h"
#include "net/service/NetworkService.h"

#include <array>
#include <cstdint>
#include <string>
#include <variant>

class TumblixGame {
public:
    static inline std::int32_t MaxPlayers = 8;
    static inline std::int32_t EnoughPlayers = 4;
    static inline std::int32_t GameTime = 15011; // seconds
    static constexpr std::int32_t LastShowIndex = 3;
    static inline tumblix::Vector3 GameplayCheckPoint{0, 0, 0};
    static inline tumblix::Vector3 GameplayCheckPointSpawnZone{0, 0, 0};
    static inline const std::string ShowCheck = "SP";
    static inline const std::string ShowStartID = "SwId";
    static inline const std::string ShowStartPlayersCountKey = "ShowPl";
    static inline const std::string SHOW1 = "SHOW1";
    static inline const std::string SHOW2 = "SHOW2";
    static inline const std::string SHOW3 = "SHOW3";
    static constexpr const char* PLAYER_FINISH_CINEMATIC = "PlayerLoadLevel";
    static inline const std::array<std::string, 7> CUSTOM = {"C1", "C2", "C3", "C4", "C5", "C6", "C7"};

    // The room's "ShowPl" when it holds one, else MaxPlayers.
    static std::int32_t ShowStartPlayersCount() {
        if (const tumblix::RoomInfo* room = tumblix::NetworkService::CurrentRoom()) {
            auto it = room->props.find(ShowStartPlayersCountKey);
            if (it != room->props.end() && std::holds_alternative<std::int32_t>(it->second))
                return std::get<std::int32_t>(it->second);
        }
        return MaxPlayers;
    }
};
