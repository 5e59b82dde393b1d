// The show database: the lists of shows a match can draw from, and the test show. A match draws every show
// from the race list, by the indices the lobby writes into the room.
#pragma once

#include "engine/core/Resources.h"
#include "game/match/Show.h"

#include <memory>
#include <vector>

class ShowsDatabase {
public:
    // The game's database asset.
    static constexpr const char* kAssetPath = "shows/ShowsDatabase";

    std::vector<std::shared_ptr<const ShowRace>> RaceShows;
    std::vector<std::shared_ptr<const ShowElimination>> EliminationShow;
    std::vector<std::shared_ptr<const ShowSurvivor>> SurvivorsShow;
    std::vector<std::shared_ptr<const ShowPlaza>> PlazasShow;
    std::shared_ptr<const Show> TestShow;

    // The debug switch that would put the test show into every match; it is never on.
    bool TheDebug() const { return false; }

    // Each list entry is the path of a show asset of that list's kind.
    static ShowsDatabase FromJson(const tumblix::ResourceReader& in);
    // The game's database; null (with an error line naming the file and field) when it does not load.
    static std::shared_ptr<const ShowsDatabase> Load();

private:
    bool theDebug = false;
};
