// A show: one game of a match on one map, as designer data. It names its map scene, says what a fall does
// and carries the in-match screen's texts; each kind implements one qualification rule: when the show ends
// and whether a player passed it. Every client runs the rule on its own copy of the room.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Resources.h"

#include <cstdint>
#include <memory>
#include <string>

enum class ShowType : std::int32_t { Race = 1, Elimination = 2, Survival = 3, Plaza = 4 };
enum class MapSpecific : std::int32_t { PemoSteal = 1 };

class Show {
public:
    virtual ~Show() = default;

    enum ShowType ShowType = ::ShowType::Race;
    std::string ShowMapName;
    bool UseVariants = false;
    std::int32_t VariantIndex = 0;
    enum MapSpecific MapSpecific = static_cast<::MapSpecific>(0);
    std::string ProgresionText = "Progresion";
    std::string ObjectiveText = "Objective";

    // Raised by a rule whose end condition holds; and with the in-match screen's progress text.
    static inline tumblix::CallbackList<> onShowFinish;
    static inline tumblix::CallbackList<const std::string&> onProgressionUpdate;

    // The opening progress text.
    virtual void UpdateProgressionText() const = 0;
    // Raises onShowFinish when the end condition holds, then publishes the progress text.
    virtual void CheckWinCondition() const = 0;
    // The verdict for a player whose "SP" is `isChecked`.
    virtual bool HasPassed(bool isChecked) const = 0;

    // Players of the room whose "SP" is present and true.
    static std::int32_t GetPlayerChecked();

protected:
    static void RaiseShowFinish();
    static void Publish(const std::string& text);
    // Ends the show once `target` players are flagged; publishes "flagged/target".
    static void CheckTarget(std::int32_t target);
};

class ShowRace : public Show {
public:
    float WinPercent = 0.5f; // share of the starting players that qualifies, 0 to 1
    std::int32_t GetWinTarget() const;
    void UpdateProgressionText() const override;
    void CheckWinCondition() const override;
    bool HasPassed(bool isChecked) const override { return isChecked; }
};

class ShowElimination : public Show {
public:
    std::int32_t EliminationTarget = 0; // starting players still in when it ends, 0 to 10
    std::int32_t GetActualTarget() const;
    void UpdateProgressionText() const override;
    void CheckWinCondition() const override;
    bool HasPassed(bool isChecked) const override { return !isChecked; }
};

class ShowSurvivor : public Show {
public:
    void UpdateProgressionText() const override;
    void CheckWinCondition() const override;
    bool HasPassed(bool isChecked) const override { return !isChecked; }
};

class ShowPlaza : public Show {
public:
    void UpdateProgressionText() const override {}
    void CheckWinCondition() const override {}
    bool HasPassed(bool) const override { return true; }
};

// A show asset file: its "kind" picks the rule ("ShowRace", "ShowElimination", "ShowSurvival",
// "ShowPlaza"); the other fields are the show's, each checked against its range.
struct ShowAsset {
    std::shared_ptr<const Show> show;
    static ShowAsset FromJson(const tumblix::ResourceReader& in);
};

std::string ToString(ShowType type);
