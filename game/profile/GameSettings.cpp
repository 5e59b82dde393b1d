/*
 * Reads the settings from an asset chosen by name; the name sits in one function-local static that
 * Use replaces and Current reads at every call.
 */
#include "game/profile/GameSettings.h"

namespace {

std::string& Name() {
    static std::string name = "Game";
    return name;
}

} // namespace

GameSettings GameSettings::FromJson(const tumblix::ResourceReader& in) {
    GameSettings s;
    s.defaultCharacter = in.String("defaultCharacter", false);
    s.developer = in.BoolOr("developer", false);
    // An absent key keeps the value the header gives the member.
    s.cheatName = in.StringOr("cheatName", s.cheatName);
    s.socialLink = in.StringOr("socialLink", s.socialLink);
    return s;
}

const GameSettings& GameSettings::Current() {
    static const GameSettings fallback;
    std::shared_ptr<const GameSettings> s = tumblix::Resources::Load<GameSettings>("Settings/" + Name());
    return s ? *s : fallback;
}

void GameSettings::Use(const std::string& name) {
    Name() = name;
}
