/*
 * Logs, once at start and only inside a room, which costume ids the avatar's owner carries in the
 * player properties.
 */
#include "game/character/CostumeKeysLog.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/match/TumblixGame.h"
#include "net/service/NetworkService.h"
#include "net/service/NetworkView.h"

void CostumeKeysLog::Start() {
    const tumblix::NetworkView* view = GetComponentInParent<tumblix::NetworkView>();
    if (!view || !tumblix::NetworkService::InRoom()) return;
    const std::optional<tumblix::NetPlayer> owner = view->Owner();
    if (!owner) return;
    std::string line = "Costume of player " + std::to_string(owner->actor) + ":";
    for (const std::string& key : TumblixGame::CUSTOM) {
        // A null result prints as "-", which keeps a key without a value distinct from an id of 0.
        const int32_t* id = tumblix::Find<int32_t>(owner->props, key);
        line += " " + key + "=" + (id ? std::to_string(*id) : std::string("-"));
    }
    tumblix::Debug::Log(line);
}
