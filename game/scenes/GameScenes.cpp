#include "game/scenes/GameScenes.h"

#include "engine/av/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/course/EngineMapTypes.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "game/profile/UWorld.h"
#include "game/sound/SoundMaster.h"
#include "sdk/haptics/Haptics.h"

#include <cstdint>
#include <cstdio>

namespace tumblix::game {
namespace {

using Assets::Scripts::GameManager::UWorld;
using SaveUtility::MSave;

// Until the start-up sequence and the menu exist, the boot scene loads or creates the profile, marks the run
// with daily-chest points, saves it, and plays a few effects through the sound player, reporting each step.
class BootProbe : public Component {
public:
    void Start() override {
        Debug::Log("Boot scene started");
        if (MSave::Exist()) {
            if (std::optional<Player> loaded = MSave::LoadData(Player(), "playerData")) {
                UWorld::playerSaveData = std::make_unique<Player>(std::move(*loaded));
                Debug::Log("Profile loaded: " + UWorld::playerSaveData->name);
            }
        }
        if (!UWorld::playerSaveData) {
            UWorld::playerSaveData = std::make_unique<Player>();
            Debug::Log("Profile created: " + UWorld::playerSaveData->name);
        }
        // Wraps like the data root's counters: a stored count at the top of the range is no overflow.
        std::int32_t& points = UWorld::playerSaveData->rewards.dailyChestPoint;
        points = static_cast<std::int32_t>(static_cast<std::uint32_t>(points) + 5u);
        if (UWorld::AutoSave())
            Debug::Log("Profile saved to " + MSave::PathOf("playerData").string() + " with " +
                       std::to_string(UWorld::playerSaveData->rewards.dailyChestPoint) +
                       " daily-chest points");

        Templates::Instantiate(kSoundPlayerTemplate);
        auto& sound = Sound::SoundMaster::Instance();
        sound.PlaySound("Click");
        sound.SetVibration(true);
        sound.PlaySound("Purchese");
        sound.PlaySound("Jump");
        std::string played, vibrated;
        for (const AudioPlay& p : AudioLog::plays())
            played += (played.empty() ? "" : ", ") + p.clip;
        for (HapticPreset h : Haptics::played())
            vibrated += (vibrated.empty() ? "" : ", ") + std::string(ToString(h));
        float music = 0, effects = 0;
        GameMixer()->GetFloat("Music", music);
        GameMixer()->GetFloat("UISound", effects);
        char volumes[64];
        std::snprintf(volumes, sizeof volumes, "music %.2f dB, effects %.2f dB", music, effects);
        Debug::Log(std::string("Sound player set up: ") + volumes);
        Debug::Log("Effects played: " + played + "; haptics: " + (vibrated.empty() ? "none" : vibrated));
    }
};

} // namespace

void RegisterGameScenes() {
    RegisterSoundPlayer();
    RegisterEngineMapTypes();
    SceneManager::Register("Boot", kBootSceneIndex,
                           [](Scene& scene) { scene.CreateObject("Boot").AddComponent<BootProbe>(); });
}

} // namespace tumblix::game
