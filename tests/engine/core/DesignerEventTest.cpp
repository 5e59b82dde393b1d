// Designer-wired events: calls on scene components (a missing target skipped), calls on data assets that
// the event holds, arguments checked at load, and one failing call that leaves the others running.
#include "engine/core/DesignerEvent.h"

#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "tests/engine/core/TempFolder.h"
#include "tests/support/EngineTest.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tumblix;

namespace {

// Target of the component call. The JSON names no object, so the purse is found in the scene by
// its type.
struct Purse : Component {
    int coins = 0;
};

struct Chest {
    std::string name;
    static Chest FromJson(const ResourceReader& in) { return Chest{in.String("name")}; }
};

struct Hooks {
    std::vector<std::string> opened;
};
// Global because the registered handlers capture nothing and receive the chest as const; SetUp
// empties it for each test.
Hooks hooks;

// A data asset that carries an event. Reading it through the onReward field is what puts that name
// at the front of the paths in load errors.
struct Rewards {
    static Rewards FromJson(const ResourceReader& in) {
        Rewards r;
        r.event = DesignerEvent::FromJson(in.Field("onReward"));
        return r;
    }
    DesignerEvent event;
};

class DesignerEventTest : public tumblix::testing::EngineTest {
protected:
    // Registers one call of each kind: on a scene component, on a data asset and on no target.
    // This must come before any Load, since call names are checked while the event is read.
    void SetUp() override {
        EngineTest::SetUp();
        Resources::SetRoot(root.Path());
        DesignerCalls::Component<Purse>("Purse.Add", DesignerArg::Int,
                                        [](Purse& p, const DesignerCall& c) { p.coins += c.intArg; });
        DesignerCalls::Asset<Chest>(
            "Chest.Open", DesignerArg::None,
            [](const Chest& chest, const DesignerCall&) { hooks.opened.push_back(chest.name); });
        DesignerCalls::Static("Debug.Throw", DesignerArg::String,
                              [](const DesignerCall& c) { throw std::runtime_error(c.stringArg); });
        hooks = {};
    }
    // The registered calls and the resource root are shared by the whole process, so both are
    // undone here, while the temporary folder still exists.
    void TearDown() override {
        DesignerCalls::Clear();
        Resources::SetRoot({});
        EngineTest::TearDown();
    }
    // Creates the parent folders first, because WriteFileAtomic fails when the folder is missing.
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::path file = root / path;
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(WriteFileAtomic(file, text));
    }
    test::TempFolder root;
};

TEST_F(DesignerEventTest, CallsRunInOrderOnTheirTargets) {
    Write("Chests/Rare.json", R"({"name": "Rare"})");
    Write("Piece.json", R"({"onReward": [
        {"call": "Purse.Add", "arg": 500},
        {"call": "Debug.Throw", "arg": "boom"},
        {"call": "Chest.Open", "asset": "Chests/Rare"},
        {"call": "Purse.Add", "arg": 20}]})");
    auto piece = Resources::Load<Rewards>("Piece");
    ASSERT_TRUE(piece);
    // The asset is the event's own: it outlives the cache.
    Resources::ClearCache();

    // Created after the load, so the target is looked up when the event is raised, not when it is
    // read.
    auto& purse = GameObject::Create("Wallet").AddComponent<Purse>();
    purse.gameObject().SetActive(false); // designers bind inactive panels too
    LogCapture log;
    piece->event.Invoke();
    // 500 + 20: the throwing call between them is logged and does not stop the rest.
    EXPECT_EQ(purse.coins, 520);
    EXPECT_EQ(hooks.opened, std::vector<std::string>{"Rare"});
    EXPECT_TRUE(log.Contains("boom"));

    // With its target gone, a component call is skipped; the others still run.
    Destroy(&purse.gameObject());
    // Lets the destruction take effect before the event is raised again.
    Engine::Step();
    piece->event.Invoke();
    EXPECT_EQ(hooks.opened.size(), 2u);
}

TEST_F(DesignerEventTest, ABadCallFailsTheLoadNamingItsField) {
    struct Case {
        const char* json;
        const char* error;
    };
    // In order: an unknown call, an argument of the wrong type, a missing argument, an argument to
    // a call that takes none, an asset that does not exist, and an asset given to a component
    // call.
    const Case cases[] = {
        {R"({"onReward": [{"call": "Purse.Steal", "arg": 1}]})", "onReward[0].call"},
        {R"({"onReward": [{"call": "Purse.Add", "arg": "lots"}]})", "onReward[0].arg"},
        {R"({"onReward": [{"call": "Purse.Add"}]})", "onReward[0].arg"},
        {R"({"onReward": [{"call": "Chest.Open", "arg": 3, "asset": "Chests/Rare"}]})", "onReward[0].arg"},
        {R"({"onReward": [{"call": "Chest.Open", "asset": "Chests/Missing"}]})", "onReward[0].asset"},
        {R"({"onReward": [{"call": "Purse.Add", "arg": 1, "asset": "Chests/Rare"}]})", "onReward[0].asset"},
    };
    // Exists so that the cases naming it fail for their argument or their misplaced asset, not for
    // a missing file.
    Write("Chests/Rare.json", R"({"name": "Rare"})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Every case reuses the name Piece, so a cached result must not stand in for the new file.
        Resources::ClearCache();
        Write("Piece.json", c.json);
        LogCapture log;
        EXPECT_FALSE(Resources::Load<Rewards>("Piece"));
        EXPECT_TRUE(log.Contains("Piece.json")) << (log.Lines().empty() ? "" : log.Lines().back().text);
        EXPECT_TRUE(log.Contains(c.error)) << (log.Lines().empty() ? "" : log.Lines().back().text);
    }
}

} // namespace
