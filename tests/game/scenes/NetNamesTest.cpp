// The room server's list of the names peers may use (assets/net/names.json) is exactly what the game
// registers: a scene or template added to the game and not to the list would be refused by the server.
#include "game/scenes/GameScenes.h"

#include "engine/core/Scene.h"
#include "tests/support/EngineTest.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

using namespace tumblix;

namespace {

class NetNamesTest : public tumblix::testing::EngineTest {};

TEST_F(NetNamesTest, TheServersNameListIsWhatTheGameRegisters) {
    game::RegisterGameScenes();
    const std::vector<std::string> scenes = SceneManager::RegisteredNames();
    const std::vector<std::string> templates = Templates::Names();
    nlohmann::ordered_json expected;
    expected["scenes"] = std::set<std::string>(scenes.begin(), scenes.end());
    expected["templates"] = std::set<std::string>(templates.begin(), templates.end());

    const std::string path = std::string(TUMBLIX_ASSETS_DIR) + "/net/names.json";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path << " is missing; it should read:\n" << expected.dump(2);
    const nlohmann::json listed = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(listed.is_discarded()) << path << " is not JSON; it should read:\n" << expected.dump(2);
    EXPECT_EQ(listed, nlohmann::json(expected)) << path << " should read:\n" << expected.dump(2);
    Templates::Clear();
}

} // namespace
