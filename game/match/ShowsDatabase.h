// The show database: the lists of shows a match can draw from. A match draws every show from the race list.
#pragma once

#include <memory>
#include <vector>

class ShowRace;

class ShowsDatabase {
public:
    std::vector<std::shared_ptr<const ShowRace>> RaceShows;

    // The debug switch that would put the test show into every match; it is never on.
    bool TheDebug() const { return false; }
};
