/*
 * Decides when a show is over and builds shows from their asset data. The counting rules compare
 * the players whose "SP" flag is true with a target or with the room's size, and report through
 * two static callback lists. The flag means finished in a race but out in elimination and
 * survival, which is why HasPassed inverts it there. FromJson first creates the class for the
 * asset's kind, then fills the fields shared by all kinds.
 */
#include "game/match/Show.h"

#include "game/match/TumblixGame.h"
#include "net/service/NetworkService.h"

#include <cmath>

using namespace tumblix;

std::int32_t Show::GetPlayerChecked() {
    std::int32_t n = 0;
    // A missing flag counts the same as false.
    for (const NetPlayer& p : NetworkService::PlayerList())
        if (const bool* flag = Find<bool>(p.props, TumblixGame::ShowCheck); flag && *flag) ++n;
    return n;
}

void Show::RaiseShowFinish() {
    if (!onShowFinish.empty()) onShowFinish.Invoke();
}

void Show::Publish(const std::string& text) {
    if (!onProgressionUpdate.empty()) onProgressionUpdate.Invoke(text);
}

void Show::CheckTarget(std::int32_t target) {
    const std::int32_t flagged = GetPlayerChecked();
    // At or above, so that several flags arriving together still end the show when they jump past
    // the target. The event can be raised again by later checks; the match manager ignores it once
    // its ShowOn is false.
    if (flagged >= target) RaiseShowFinish();
    Publish(std::to_string(flagged) + "/" + std::to_string(target));
}

// ---- race: the first `target` finishers pass ----

std::int32_t ShowRace::GetWinTarget() const {
    // Seven starters at 0.5 give 3.5, so 3 qualify. One starter gives 0, raised to 1, since a
    // target of 0 would end the race on the first check with nobody through.
    const float share = static_cast<float>(TumblixGame::ShowStartPlayersCount()) * WinPercent;
    const auto target = static_cast<std::int32_t>(std::floor(share));
    return target == 0 ? 1 : target;
}

void ShowRace::UpdateProgressionText() const {
    Publish("0/" + std::to_string(GetWinTarget()));
}

void ShowRace::CheckWinCondition() const {
    CheckTarget(GetWinTarget());
}

// ---- elimination: it ends once all but `EliminationTarget` starters are out ----

std::int32_t ShowElimination::GetActualTarget() const {
    // Counts those who must be out: 8 starters with EliminationTarget 3 end at 5. With 2 starters
    // the result is -1 and becomes 1, so at least one player has to fall.
    const std::int32_t target = TumblixGame::ShowStartPlayersCount() - EliminationTarget;
    return target <= 1 ? 1 : target;
}

void ShowElimination::UpdateProgressionText() const {
    Publish("0/" + std::to_string(GetActualTarget()));
}

void ShowElimination::CheckWinCondition() const {
    CheckTarget(GetActualTarget());
}

// ---- survival: it ends when exactly one player is left ----

namespace {
std::int32_t PlayersLeft() {
    const RoomInfo* room = NetworkService::CurrentRoom();
    const std::int32_t inRoom = room ? room->playerCount : 0;
    // Uses the present room size and not the starters: 5 in the room with 4 flagged leaves 1, and
    // someone leaving unflagged lowers the number too.
    return inRoom - Show::GetPlayerChecked();
}
} // namespace

void ShowSurvivor::UpdateProgressionText() const {
    Publish(std::to_string(PlayersLeft()));
}

void ShowSurvivor::CheckWinCondition() const {
    const std::int32_t left = PlayersLeft();
    if (left == 1) RaiseShowFinish();
    Publish(std::to_string(left));
}

// ---- the asset ----

std::string ToString(ShowType type) {
    switch (type) {
    case ShowType::Race:
        return "Race";
    case ShowType::Elimination:
        return "Elimination";
    case ShowType::Survival:
        return "Survival";
    case ShowType::Plaza:
        return "Plaza";
    }
    // Reached by a value outside the enumerators, such as 0, which gives "ShowType(0)".
    return "ShowType(" + std::to_string(static_cast<int>(type)) + ")";
}

namespace {
void ReadCommon(const ResourceReader& in, Show& show) {
    show.ShowType = in.Enum<ShowType>("ShowType", {{"Race", ShowType::Race},
                                                   {"Elimination", ShowType::Elimination},
                                                   {"Survival", ShowType::Survival},
                                                   {"Plaza", ShowType::Plaza}});
    show.ShowMapName = in.String("ShowMapName", false);
    show.UseVariants = in.BoolOr("UseVariants", false);
    show.VariantIndex = in.IntOr("VariantIndex", 0);
    // Without the key the field keeps its value 0, which is no enumerator of MapSpecific.
    if (in.Has("MapSpecific"))
        show.MapSpecific = in.Enum<MapSpecific>("MapSpecific", {{"PemoSteal", MapSpecific::PemoSteal}});
    show.ProgresionText = in.StringOr("ProgresionText", show.ProgresionText);
    show.ObjectiveText = in.StringOr("ObjectiveText", show.ObjectiveText);
}
} // namespace

ShowAsset ShowAsset::FromJson(const ResourceReader& in) {
    // The kind selects the class and so the rule, while the separate "ShowType" field decides what
    // a fall does in PlayerFallOff. An asset has to set both to match.
    const std::string kind = in.Enum<std::string>("kind", {{"ShowRace", "ShowRace"},
                                                           {"ShowElimination", "ShowElimination"},
                                                           {"ShowSurvival", "ShowSurvival"},
                                                           {"ShowPlaza", "ShowPlaza"}});
    std::shared_ptr<Show> show;
    if (kind == "ShowRace") {
        auto race = std::make_shared<ShowRace>();
        race->WinPercent = in.Float("WinPercent", 0.0f, 1.0f);
        show = race;
    } else if (kind == "ShowElimination") {
        auto elimination = std::make_shared<ShowElimination>();
        elimination->EliminationTarget = in.Int("EliminationTarget", 0, 10);
        show = elimination;
    } else if (kind == "ShowSurvival") {
        show = std::make_shared<ShowSurvivor>();
    } else {
        show = std::make_shared<ShowPlaza>();
    }
    ReadCommon(in, *show);
    return {std::move(show)};
}
