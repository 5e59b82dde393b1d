/*
 * Pays rewards into the profile and asks for a save each time; designer data reaches the methods
 * through the names registered at the end. Gold and gems go through the wallet and are also
 * reported to analytics, while experience and spin points are written to the profile directly and
 * do nothing when none is loaded.
 */
#include "game/progression/RewardFunction.h"

#include "engine/core/DesignerEvent.h"
#include "engine/core/Prefs.h"
#include "game/profile/UWorld.h"
#include "game/progression/PlayerExperience.h"
#include "game/wallet/WalletManager.h"
#include "sdk/analytics/Analytics.h"

using Assets::Scripts::GameManager::UWorld;
using Assets::Scripts::Wallet::TypeOfCurrensy;
using Assets::Scripts::Wallet::WalletManager;
using tumblix::Analytics;
using tumblix::ResourceFlowType;

namespace Assets::Scripts::Menu {

void RewardFunction::CoinReward(int count) {
    WalletManager::AddMoney(count, TypeOfCurrensy::Gold);
    UWorld::AutoSave();
    Analytics::NewResourceEvent(ResourceFlowType::Source, "Gold", count, "Reward", "WheelSpin");
}

void RewardFunction::GemReward(int count) {
    WalletManager::AddMoney(count, TypeOfCurrensy::Gem);
    UWorld::AutoSave();
    Analytics::NewResourceEvent(ResourceFlowType::Source, "Gem", count, "Reward", "WheelSpin");
}

void RewardFunction::XP_Reward() {
    if (!UWorld::playerSaveData) return;
    auto& experience = UWorld::playerSaveData->experience;
    // At level 7 the next level needs 1000, so 240 is credited. At level 64 GNeedXP stays at that
    // level's own 8000, which gives 1920.
    const float need = static_cast<float>(experience.GNeedXP());
    // AddExperience would reset the stored points before the save. With Credit they are still
    // there if AutoSave returns false.
    experience.Credit(static_cast<int>(need * 0.24f));
    // Saved before the stored battle points go: granted inside the menu's credit of them, the save carries
    // that credit's note.
    if (UWorld::AutoSave()) tumblix::Prefs::SetInt("BattlePoint", 0);
}

void RewardFunction::GetSpinPoint() {
    if (!UWorld::playerSaveData) return;
    UWorld::playerSaveData->spinPoint += 1;
    UWorld::AutoSave();
}

void RewardFunction::RegisterDesignerCalls() {
    using tumblix::DesignerArg;
    using tumblix::DesignerCall;
    using tumblix::DesignerCalls;
    // Designer data finds each method by this exact text, so a changed name breaks the data that
    // uses it.
    DesignerCalls::Component<RewardFunction>(
        "RewardFunction.CoinReward", DesignerArg::Int,
        [](RewardFunction& r, const DesignerCall& c) { r.CoinReward(c.intArg); });
    DesignerCalls::Component<RewardFunction>(
        "RewardFunction.GemReward", DesignerArg::Int,
        [](RewardFunction& r, const DesignerCall& c) { r.GemReward(c.intArg); });
    DesignerCalls::Component<RewardFunction>("RewardFunction.XP_Reward", DesignerArg::None,
                                             [](RewardFunction& r, const DesignerCall&) { r.XP_Reward(); });
    DesignerCalls::Component<RewardFunction>(
        "RewardFunction.GetSpinPoint", DesignerArg::None,
        [](RewardFunction& r, const DesignerCall&) { r.GetSpinPoint(); });
}

} // namespace Assets::Scripts::Menu
