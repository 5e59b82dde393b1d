/*
 * Builds the show database from its asset by following each list entry to a show asset and
 * checking that show's class. A list therefore holds only shows of its own rule.
 */
#include "game/match/ShowsDatabase.h"

using namespace tumblix;

namespace {

std::shared_ptr<const Show> ReadShow(const ResourceReader& entry) {
    return entry.AsReference<ShowAsset>()->show;
}

// Every entry of the list must be a show of kind S.
template <class S>
std::vector<std::shared_ptr<const S>> ReadList(const ResourceReader& in, const char* key, const char* kind) {
    std::vector<std::shared_ptr<const S>> out;
    for (const ResourceReader& entry : in.ArrayOr(key)) {
        // The check is on the class made from the asset's "kind", not on its "ShowType" field: an
        // elimination asset listed under "RaceShows" gives null here and is reported by its path.
        auto show = std::dynamic_pointer_cast<const S>(ReadShow(entry));
        if (!show) entry.Fail("\"" + entry.AsString() + "\" is not a " + kind + " show");
        // File order is kept, because ChooseShow uses the room's numbers as indices into
        // RaceShows.
        out.push_back(std::move(show));
    }
    return out;
}

} // namespace

ShowsDatabase ShowsDatabase::FromJson(const ResourceReader& in) {
    ShowsDatabase db;
    db.RaceShows = ReadList<ShowRace>(in, "RaceShows", "race");
    db.EliminationShow = ReadList<ShowElimination>(in, "EliminationShow", "elimination");
    db.SurvivorsShow = ReadList<ShowSurvivor>(in, "SurvivorsShow", "survival");
    db.PlazasShow = ReadList<ShowPlaza>(in, "PlazasShow", "plaza");
    db.TestShow = ReadShow(in.Field("TestShow"));
    db.theDebug = in.BoolOr("theDebug", false);
    return db;
}

std::shared_ptr<const ShowsDatabase> ShowsDatabase::Load() {
    return Resources::Load<ShowsDatabase>(kAssetPath);
}
