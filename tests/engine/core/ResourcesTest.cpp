// Typed JSON assets: loading, validation errors that name file and field, references and the cache.
#include "engine/core/Resources.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "tests/engine/core/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace tumblix;

namespace {

enum class Rarity { Common, Rare, Epic };

// A sample asset in which name, price and rarity are required and the rest have defaults.
// Resources::Load builds it through FromJson.
struct Element {
    std::string name;
    int price = 0;
    float weight = 1;
    bool owned = false;
    Rarity rarity = Rarity::Common;
    Vector3 offset{};
    std::vector<int> tiers;

    // Holds no error handling of its own: the reader checks each value against the limits given
    // here, and Load returns null when one is refused. The limits are the ones quoted in the
    // expected messages further down.
    static Element FromJson(const ResourceReader& in) {
        Element e;
        // The false refuses an empty string, so an empty name is an error just as a missing one
        // is.
        e.name = in.String("name", false);
        e.price = in.Int("price", 0, 100000);
        // The first number is the default and the other two are the limits: 10 would pass and 11
        // is refused. A null in the file counts as absent and also gives 1.
        e.weight = in.FloatOr("weight", 1.0f, 0.0f, 10.0f);
        e.owned = in.BoolOr("owned", false);
        e.rarity = in.Enum<Rarity>(
            "rarity", {{"Common", Rarity::Common}, {"Rare", Rarity::Rare}, {"Epic", Rarity::Epic}});
        e.offset = in.Vec3Or("offset", {});
        // An absent list gives no rounds and leaves tiers empty. Each entry comes with a reader
        // that knows its index, which is how an error can name tiers[1].
        for (const ResourceReader& t : in.ArrayOr("tiers"))
            e.tiers.push_back(t.AsInt(1, 3));
        return e;
    }
};

// An asset made of references to others. They are shared pointers to const objects, so two
// references to one path hold the same object, and it stays alive as long as one of them does.
struct Catalogue {
    std::string title;
    std::vector<std::shared_ptr<const Element>> elements;
    std::shared_ptr<const Element> featured;
    std::shared_ptr<const Catalogue> next;

    static Catalogue FromJson(const ResourceReader& in) {
        Catalogue c;
        c.title = in.String("title");
        // The list must be present but may be empty, as the cycle test uses it. One entry that
        // does not load makes the whole catalogue fail.
        for (const ResourceReader& e : in.Array("elements"))
            c.elements.push_back(e.AsReference<Element>());
        c.featured = in.ReferenceOr<Element>("featured");
        // A catalogue may point to another catalogue, which is what makes a cycle of references
        // possible.
        c.next = in.ReferenceOr<Catalogue>("next");
        return c;
    }
};

class ResourcesTest : public ::testing::Test {
protected:
    // Asset paths are resolved below a temporary folder during the test; TearDown sets the root
    // back to the default lookup.
    void SetUp() override { Resources::SetRoot(root.Path()); }
    void TearDown() override { Resources::SetRoot({}); }

    // Creates the folders on the way, so tests can name nested paths freely. ASSERT_TRUE ends this
    // helper alone when it fails, and the calling test goes on.
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::path file = root / path;
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(WriteFileAtomic(file, text));
    }

    test::TempFolder root;
};

// Every value differs from Element's default, so a field that was not read would show up in the
// comparisons.
const char* kHat = R"({"name": "Hat", "price": 250, "weight": 2.5, "owned": true, "rarity": "Rare",
                       "offset": [0, 1.5, -2], "tiers": [1, 3]})";

} // namespace

TEST_F(ResourcesTest, LoadsTypedAssetsOncePerPathAndType) {
    Write("Costumize/Hat.json", kHat);
    Write("Costumize/Cap.json", R"({"name": "Cap", "price": 0, "rarity": "Common", "weight": null})");
    LogCapture log;
    std::shared_ptr<const Element> hat = Resources::Load<Element>("Costumize/Hat");
    ASSERT_TRUE(hat);
    EXPECT_EQ(hat->name, "Hat");
    EXPECT_EQ(hat->price, 250);
    EXPECT_EQ(hat->weight, 2.5f);
    EXPECT_TRUE(hat->owned);
    EXPECT_EQ(hat->rarity, Rarity::Rare);
    EXPECT_EQ(hat->offset, Vector3(0, 1.5f, -2));
    EXPECT_EQ(hat->tiers, (std::vector<int>{1, 3}));

    std::shared_ptr<const Element> cap = Resources::Load<Element>("Costumize/Cap");
    ASSERT_TRUE(cap);
    // The file has null for the weight, and the default of 1 is used without an error.
    EXPECT_EQ(cap->weight, 1.0f);
    EXPECT_FALSE(cap->owned);
    EXPECT_EQ(cap->offset, Vector3(0, 0, 0));

    // Compares pointers, not contents: the second load must return the very same object.
    EXPECT_EQ(Resources::Load<Element>("Costumize/Hat"), hat);
    // The same path has already been loaded as an Element, and that must not get in the way of
    // reading it as plain JSON.
    std::shared_ptr<const nlohmann::json> raw = Resources::LoadJson("Costumize/Hat");
    ASSERT_TRUE(raw);
    EXPECT_EQ((*raw)["price"], 250);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);

    // The cache holds until cleared, even when the file changes.
    Write("Costumize/Hat.json", R"({"name": "Hat", "price": 1, "rarity": "Rare"})");
    EXPECT_EQ(Resources::Load<Element>("Costumize/Hat")->price, 250);
    // Clearing affects later loads only. The hat held above is a shared pointer and keeps its old
    // values.
    Resources::ClearCache();
    EXPECT_EQ(Resources::Load<Element>("Costumize/Hat")->price, 1);
}

TEST_F(ResourcesTest, BadAssetIsAnErrorNamingFileAndField) {
    struct Case {
        const char* text;
        // Part of the message to look for, not the whole line, which also has to contain the
        // file's path.
        const char* expected;
    } cases[] = {
        {R"({"name": "A", "price": 1, "rarity": "Common")", "malformed JSON"},
        {R"([1, 2])", "the document: expected an object"},
        {R"({"price": 1, "rarity": "Common"})", "field \"name\": missing"},
        {R"({"name": "", "price": 1, "rarity": "Common"})", "field \"name\": expected a non-empty string"},
        {R"({"name": "A", "price": "10", "rarity": "Common"})",
         "field \"price\": expected an integer in [0, 100000], got \"10\""},
        {R"({"name": "A", "price": -5, "rarity": "Common"})",
         "field \"price\": expected an integer in [0, 100000]"},
        {R"({"name": "A", "price": 1.5, "rarity": "Common"})", "field \"price\": expected an integer"},
        {R"({"name": "A", "price": 9999999999, "rarity": "Common"})", "field \"price\": expected an integer"},
        {R"({"name": "A", "price": 1, "rarity": "Purple"})",
         "field \"rarity\": expected one of \"Common\", \"Rare\", \"Epic\", got \"Purple\""},
        {R"({"name": "A", "price": 1, "rarity": "Common", "weight": 11})",
         "field \"weight\": expected a number in [0, 10], got 11"},
        {R"({"name": "A", "price": 1, "rarity": "Common", "owned": 1})",
         "field \"owned\": expected true or false"},
        {R"({"name": "A", "price": 1, "rarity": "Common", "offset": [1, 2]})",
         "field \"offset\": expected [x, y, z]"},
        {R"({"name": "A", "price": 1, "rarity": "Common", "offset": [1, 2, "x"]})",
         "field \"offset[2]\": expected a number"},
        {R"({"name": "A", "price": 1, "rarity": "Common", "tiers": [1, 4]})",
         "field \"tiers[1]\": expected an integer in [1, 3], got 4"},
    };
    for (const Case& c : cases) {
        Write("Costumize/Bad.json", c.text);
        Resources::ClearCache();
        LogCapture log;
        EXPECT_EQ(Resources::Load<Element>("Costumize/Bad"), nullptr) << c.text;
        // One error per bad asset. The assertion also guards the access to the first line below.
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << c.text;
        const std::string& line = log.Lines()[0].text;
        EXPECT_NE(line.find((root / "Costumize/Bad.json").string()), std::string::npos) << line;
        EXPECT_NE(line.find(c.expected), std::string::npos) << line;
    }
    // A mended file loads: failures are not cached.
    Write("Costumize/Bad.json", kHat);
    EXPECT_TRUE(Resources::Load<Element>("Costumize/Bad"));
}

TEST_F(ResourcesTest, MissingFileAndBadPathsAreErrors) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"Costumize/Nope", "Costumize/Nope.json not found"},
        {"../outside", "invalid asset path \"../outside\""},
        {"/etc/passwd", "invalid asset path"},
        {"", "invalid asset path"},
        {"Costumize//Hat", "invalid asset path"},
    };
    // Puts a real, valid asset where the first path outside the root would lead, so the refusal
    // must come from checking the path and not from a missing file.
    Write("../outside.json", kHat);
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(Resources::Load<Element>(c.path), nullptr) << c.path;
        EXPECT_TRUE(log.Contains(c.expected)) << c.path;
    }
}

TEST_F(ResourcesTest, ReferencesResolveThroughTheCache) {
    Write("Costumize/Hat.json", kHat);
    Write("Costumize/Cap.json", R"({"name": "Cap", "price": 0, "rarity": "Epic"})");
    Write("Costumize/Character.json",
          R"({"title": "All", "elements": ["Costumize/Hat", "Costumize/Cap"], "featured": "Costumize/Hat"})");
    std::shared_ptr<const Catalogue> all = Resources::Load<Catalogue>("Costumize/Character");
    ASSERT_TRUE(all);
    ASSERT_EQ(all->elements.size(), 2u);
    // The same object reached through two fields, since both references go through the cache.
    EXPECT_EQ(all->elements[0], all->featured);
    EXPECT_EQ(all->elements[0], Resources::Load<Element>("Costumize/Hat"));
    EXPECT_EQ(all->elements[1]->rarity, Rarity::Epic);
    EXPECT_EQ(all->next, nullptr);

    Write("Costumize/Broken.json", R"({"title": "B", "elements": ["Costumize/Hat", "Costumize/Gone"]})");
    // The failure is reported twice: once for the missing file, and once by the catalogue, naming
    // the entry that referred to it.
    LogCapture log;
    EXPECT_EQ(Resources::Load<Catalogue>("Costumize/Broken"), nullptr);
    EXPECT_TRUE(log.Contains("Costumize/Gone.json not found"));
    EXPECT_TRUE(log.Contains("field \"elements[1]\": asset \"Costumize/Gone\" did not load"));
}

TEST_F(ResourcesTest, ReferenceCycleFailsInsteadOfRecursing) {
    // Loading A reads B, which asks for A while A is still being loaded. Self does the same in one
    // step.
    Write("A.json", R"({"title": "A", "elements": [], "next": "B"})");
    Write("B.json", R"({"title": "B", "elements": [], "next": "A"})");
    Write("Self.json", R"({"title": "S", "elements": [], "next": "Self"})");
    LogCapture log;
    EXPECT_EQ(Resources::Load<Catalogue>("A"), nullptr);
    EXPECT_EQ(Resources::Load<Catalogue>("Self"), nullptr);
    EXPECT_TRUE(log.Contains("\"A\" refers back to itself"));
    EXPECT_TRUE(log.Contains("\"Self\" refers back to itself"));
    // Nothing stays marked as loading.
    Write("B.json", R"({"title": "B", "elements": []})");
    // B has just been rewritten without its reference back. A loads only if the earlier failure
    // left neither file marked as loading nor remembered as failed.
    EXPECT_TRUE(Resources::Load<Catalogue>("A"));
}

TEST_F(ResourcesTest, LoadAllIsSortedAndSkipsBadAssets) {
    // Written with b before a, so that the sorted result cannot simply be the order of creation.
    Write("Costumize/Hats/b.json", R"({"name": "b", "price": 2, "rarity": "Common"})");
    Write("Costumize/Hats/a.json", R"({"name": "a", "price": 1, "rarity": "Common"})");
    Write("Costumize/Hats/c.json", R"({"name": "c", "price": -1, "rarity": "Common"})");
    Write("Costumize/Hats/notes.txt", "not an asset");
    Write("Costumize/Hats/Sub/d.json", R"({"name": "d", "price": 4, "rarity": "Common"})");
    LogCapture log;
    // The trailing slash is accepted. Of the five files, notes.txt is not JSON, d lies in a
    // subfolder that is not searched, and c has a price below 0, so a and b remain.
    auto hats = Resources::LoadAll<Element>("Costumize/Hats/");
    ASSERT_EQ(hats.size(), 2u);
    EXPECT_EQ(hats[0]->name, "a");
    EXPECT_EQ(hats[1]->name, "b");
    // Assets loaded by folder land in the same cache as those loaded one at a time.
    EXPECT_EQ(hats[0], Resources::Load<Element>("Costumize/Hats/a"));
    // The text file and the subfolder are passed over silently; c alone is reported.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("c.json"));

    // Drops the message about c, so the check below sees just what the next call logs.
    log.Clear();
    EXPECT_TRUE(Resources::LoadAll<Element>("Costumize/None").empty());
    EXPECT_TRUE(log.Contains("no asset folder \"Costumize/None\""));
}

TEST(ResourcesRoot, ComesFromTheEnvironment) {
    test::TempFolder root;
    // An optional keeps a variable that was not set apart from one set to an empty string, which
    // the restoring line needs to know.
    std::optional<std::string> old;
    // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
    if (const char* v = std::getenv("TUMBLIX_ASSETS_DIR")) old = v;
    ::setenv("TUMBLIX_ASSETS_DIR", root.Path().c_str(), 1);
    // An empty path drops the explicit root, so Root takes its value from the variable set just
    // above.
    Resources::SetRoot({});
    EXPECT_EQ(Resources::Root(), root.Path());
    old ? ::setenv("TUMBLIX_ASSETS_DIR", old->c_str(), 1) : ::unsetenv("TUMBLIX_ASSETS_DIR");
    // Looks the root up again from the restored environment, so later tests are not left with the
    // temporary folder.
    Resources::SetRoot({});
}
