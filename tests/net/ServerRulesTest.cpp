// Forged and oversized messages: the sender is told why, the server logs a line, and the room stays as it
// was.
#include "NetTestKit.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <functional>

using namespace tumblix;
using namespace tumblix::testkit;

namespace {

// Limits small enough for one message to cross. The setup in the test fills them to the edge:
// player 2 has its one object and three of four properties, which leaves room for exactly the one
// honest write at the end.
ServerConfig RulesConfig() {
    ServerConfig c;
    c.templates = {"Character", "SceneProp/Ball"};
    c.scenes = {"MainMenu", "PlayScene"};
    c.maxObjectsPerPlayer = 1;
    c.maxPropsPerTable = 4;
    c.maxTableBytes = 2000;
    return c;
}

// For messages the typed structs cannot express, such as a wrong value type or a missing form. A
// property value is a pair of type number and payload.
Bytes Pack(const nlohmann::json& j) {
    return nlohmann::json::to_msgpack(j);
}

// Actor 1 is the master with an avatar (view 100001) and a ball (100002); actor 2 owns an avatar (200001),
// its one object allowed, and three of its four properties. The room agreed call id 1 ("Pose"); another room
// agreed ids 1 to 3.
struct Forgery {
    // Becomes the test's name, so it must be unique and made of letters, digits and underscores.
    const char* name;
    int offender; // actor number
    std::function<void(ClientConnection&)> send;
    // Which check is expected to answer. Several cases break more than one rule, so the code also
    // pins the order of the checks.
    ErrorCode code;
};

// A function-local static is built on first use, so the list is ready when the tests are
// registered and ask for its size. Adding an entry is enough to get another test.
const std::vector<Forgery>& Forgeries() {
    static const std::vector<Forgery> cases = {
        {"RoomPropsFromNonMaster", 2,
         [](auto& c) {
             c.SendRaw(msg::SetRoomProps{{{"StartTime", int32_t(1)}}});
         },
         ErrorCode::NotAllowed},
        {"CloseRoomFromNonMaster", 2,
         [](auto& c) {
             c.SendRaw(msg::SetRoomFlags{false, std::nullopt});
         },
         ErrorCode::NotAllowed},
        {"SceneLoadFromNonMaster", 2, [](auto& c) { c.SendRaw(msg::LoadScene{"PlayScene"}); },
         ErrorCode::NotAllowed},
        {"RoomObjectFromNonMaster", 2,
         [](auto& c) {
             // The template is registered and the id lies in player 2's own range, so what is
             // refused is the room flag.
             c.SendRaw(msg::CreateObject{200002, "SceneProp/Ball", {}, kIdentity, true});
         },
         ErrorCode::NotAllowed},
        {"MasterSwitchFromNonMaster", 2, [](auto& c) { c.SendRaw(msg::SetMaster{2}); },
         ErrorCode::NotAllowed},
        {"OtherPlayersProps", 2,
         [](auto& c) {
             c.SendRaw(msg::SetPlayerProps{3, {{"SP", true}}});
         },
         ErrorCode::NotAllowed},
        {"CallOnSomeoneElsesAvatar", 2,
         [](auto& c) {
             c.SendRaw(msg::Call{100001, "DisableCharacter", CallTarget::All, 0, {false}});
         },
         ErrorCode::NotAllowed},
        {"VerdictFromNonMaster", 2,
         [](auto& c) {
             // View 5 lies below the players' ranges and counts as the scene's, which only the
             // master may call on.
             c.SendRaw(msg::Call{5, "GameWon", CallTarget::One, 2, {}});
         },
         ErrorCode::NotAllowed},
        {"CallOnRoomObjectFromNonMaster", 3,
         [](auto& c) {
             c.SendRaw(msg::Call{100002, "Shoot", CallTarget::All, 0, {}});
         },
         ErrorCode::NotAllowed},
        {"ViewIdInAnotherActorsRange", 2,
         [](auto& c) {
             // Ids run from 100000 times the actor number, so 100009 is free but belongs to actor
             // 1.
             c.SendRaw(msg::CreateObject{100009, "Character", {}, kIdentity, false});
         },
         ErrorCode::NotAllowed},
        {"ViewIdInTheSceneRange", 2, // would hand the master's scene views to a player
         [](auto& c) {
             c.SendRaw(msg::CreateObject{5, "Character", {}, kIdentity, false});
         },
         ErrorCode::NotAllowed},
        {"StreamOnSomeoneElsesAvatar", 2,
         [](auto& c) {
             c.SendRaw(msg::Call{100001, "RpcSyncRigidbodyVelocities", CallTarget::Others, 0, {}},
                       Channel::Unreliable);
         },
         ErrorCode::NotAllowed},
        {"MasterSwitchToNobody", 1, [](auto& c) { c.SendRaw(msg::SetMaster{9}); }, ErrorCode::UnknownPlayer},
        {"ViewIdInUse", 2,
         [](auto& c) {
             // Player 2 is also at its object limit. NotAllowed shows that the id is checked
             // before the count.
             c.SendRaw(msg::CreateObject{200001, "Character", {}, kIdentity, false});
         },
         ErrorCode::NotAllowed},
        {"CallOnUnknownView", 2,
         [](auto& c) {
             c.SendRaw(msg::Call{999999, "X", CallTarget::All, 0, {}});
         },
         ErrorCode::UnknownView},
        {"CallToUnknownPlayer", 2,
         [](auto& c) {
             // The sender owns this view, so the ownership check passes and the missing target is
             // what is left to refuse.
             c.SendRaw(msg::Call{200001, "X", CallTarget::One, 9, {}});
         },
         ErrorCode::UnknownPlayer},
        {"TemplateNotInRegistry", 2,
         [](auto& c) {
             // The id is free and in range, and the sender is already at its limit: the name has
             // to be checked before the count to give UnknownName.
             c.SendRaw(msg::CreateObject{200002, "../../etc/passwd", {}, kIdentity, false});
         },
         ErrorCode::UnknownName},
        {"SceneNotInRegistry", 1, [](auto& c) { c.SendRaw(msg::LoadScene{"/tmp/evil"}); },
         ErrorCode::UnknownName},
        {"TooManyObjects", 2,
         [](auto& c) {
             // Nothing is wrong with the message itself; 200001 already uses up the single object
             // allowed.
             c.SendRaw(msg::CreateObject{200002, "Character", {}, kIdentity, false});
         },
         ErrorCode::LimitReached},
        {"TooManyKeysInOneWrite", 2,
         [](auto& c) {
             // 33 keys would also overflow the table of four, but the size of one write is judged
             // first, as a malformed message.
             Properties p;
             for (int i = 0; i < 33; ++i)
                 p["k" + std::to_string(i)] = int32_t(i);
             c.SendRaw(msg::SetPlayerProps{2, p});
         },
         ErrorCode::BadMessage},
        {"TooManyKeysInATable", 2,
         [](auto& c) {
             // Either key alone would fit: three held and two new make five, over the limit of
             // four.
             c.SendRaw(msg::SetPlayerProps{2, {{"C4", int32_t(0)}, {"C5", int32_t(0)}}});
         },
         ErrorCode::LimitReached},
        {"TableTooLarge", 2,
         [](auto& c) {
             // C1 exists already, so the number of keys stays at three. Four strings of 500
             // characters reach the 2000-byte limit by themselves, and the key and headers push
             // the table over it. Each string is within its own bound of 512.
             c.SendRaw(msg::SetPlayerProps{2, {{"C1", std::vector<std::string>(4, std::string(500, 'x'))}}});
         },
         ErrorCode::LimitReached},
        {"KeyTooLong", 2,
         [](auto& c) {
             c.SendRaw(msg::SetPlayerProps{2, {{std::string(33, 'k'), true}}});
         },
         ErrorCode::BadMessage},
        {"KeyNotText", 2, // the refusal must not quote it back undecodable
         [](auto& c) {
             // The value is a proper bool, so the key is the one thing wrong.
             c.SendBytes(
                 Pack({{"t", int(MsgType::SetPlayerProps)}, {"a", 2}, {"p", {{"\xff\nk", {1, true}}}}}));
         },
         ErrorCode::BadMessage},
        {"StringTooLong", 2,
         [](auto& c) {
             c.SendRaw(msg::SetPlayerProps{2, {{"n", std::string(513, 'x')}}});
         },
         ErrorCode::BadMessage},
        {"ArrayTooLong", 2,
         [](auto& c) {
             // One element past the array bound of 256. The sender owns the view, so ownership is
             // not what refuses it.
             c.SendRaw(msg::Call{200001, "Sync", CallTarget::All, 0, {std::vector<Vector3>(257)}});
         },
         ErrorCode::BadMessage},
        {"TooManyArguments", 2,
         [](auto& c) {
             c.SendRaw(
                 msg::Call{200001, "X", CallTarget::All, 0, std::vector<PropertyValue>(17, int32_t(0))});
         },
         ErrorCode::BadMessage},
        {"PacketTooLarge", 2, [](auto& c) { c.SendBytes(Bytes(9000, 0x90)); }, ErrorCode::BadMessage},
        {"Garbage", 2,
         [](auto& c) {
             c.SendBytes(Bytes{0xc1, 0xff, 0x00, 0x13});
         },
         ErrorCode::BadMessage},
        {"Truncated", 2,
         [](auto& c) {
             Bytes b = Encode(ClientMessage{msg::SetPlayerProps{2, {{"SP", true}}}});
             // Cuts off the end of an otherwise permitted write to the sender's own properties.
             b.resize(b.size() - 2);
             c.SendBytes(b);
         },
         ErrorCode::BadMessage},
        {"NestedTooDeep", 2,
         [](auto& c) {
             Bytes b(200, 0x91); // fixarray of one, two hundred deep
             b.push_back(0x01);
             c.SendBytes(b);
         },
         ErrorCode::BadMessage},
        {"ServerMessageClaimingASender", 2,
         [](auto& c) {
             // The sender's number comes from the link and is not taken from the message, so a
             // client has no form in which to state it.
             c.SendBytes(Encode(ServerMessage{msg::CallReceived{1, 100001, "GameWon", {}}}));
         },
         ErrorCode::BadMessage},
        {"WrongValueType", 2,
         [](auto& c) {
             // Type 0 is an int, but text follows.
             c.SendBytes(
                 Pack({{"t", int(MsgType::SetPlayerProps)}, {"a", 2}, {"p", {{"SP", {0, "not an int"}}}}}));
         },
         ErrorCode::BadMessage},
        {"IntOutOfRange", 2,
         [](auto& c) {
             // 2^40 is a valid MessagePack integer but does not fit the 32-bit int the tag
             // promises.
             c.SendBytes(
                 Pack({{"t", int(MsgType::SetPlayerProps)}, {"a", 2}, {"p", {{"SP", {0, 1LL << 40}}}}}));
         },
         ErrorCode::BadMessage},
        {"NonFinitePosition", 2,
         [](auto& c) {
             c.SendBytes(Pack({{"t", int(MsgType::CreateObject)},
                               {"v", 200002},
                               {"n", "Character"},
                               {"pos", {1.0, std::numeric_limits<double>::infinity(), 0.0}},
                               {"rot", {0.0, 0.0, 0.0, 1.0}},
                               {"room", false}}));
         },
         ErrorCode::BadMessage},
        {"PackedFloatNotFinite", 2,
         [](auto& c) {
             // Low byte first this is 0x7fc00000, a quiet NaN.
             const uint8_t nan[4] = {0x00, 0x00, 0xc0, 0x7f};
             c.SendBytes(Pack(
                 {{"t", int(MsgType::SetPlayerProps)},
                  {"a", 2},
                  {"p", {{"F", {int(ValueType::FloatArray), nlohmann::json::binary({nan, nan + 4})}}}}}));
         },
         ErrorCode::BadMessage},
        {"PackedVectorsNotWholeTriples", 2,
         [](auto& c) {
             // 16 bytes are four floats, one vector and a third of the next.
             c.SendBytes(
                 Pack({{"t", int(MsgType::SetPlayerProps)},
                       {"a", 2},
                       {"p", {{"V", {int(ValueType::Vector3Array), nlohmann::json::binary(Bytes(16))}}}}}));
         },
         ErrorCode::BadMessage},
        {"StreamByAnIdTheRoomNeverAgreed", 2,
         [](auto& c) {
             // The sender owns the view and the id is within the table's bound, but this room has
             // named only id 1.
             c.SendRaw(msg::StreamCall{200001, 2, CallTarget::Others, 0, {}}, Channel::Unreliable);
         },
         ErrorCode::UnknownName},
        {"StreamByAnIdAgreedInAnotherRoom", 2,
         [](auto& c) {
             // Id 3 exists in room S, where three names were used. The tables belong to their
             // rooms, so it means nothing here.
             c.SendRaw(msg::StreamCall{200001, 3, CallTarget::Others, 0, {int32_t(1)}}, Channel::Unreliable);
         },
         ErrorCode::UnknownName},
        {"StreamCallIdPastTheTable", 2,
         [](auto& c) {
             c.SendBytes(Bytes{static_cast<uint8_t>(MsgType::StreamCall), 0x82, 0xb5, 0x18, 200, 1, 0},
                         Channel::Unreliable);
         },
         ErrorCode::BadMessage},
        {"StreamByIdOnSomeoneElsesAvatar", 2,
         [](auto& c) {
             // Id 1 is agreed in this room, so the refusal has to come from the ownership of the
             // view.
             c.SendRaw(msg::StreamCall{100001, 1, CallTarget::Others, 0, {std::vector<float>(9, 1.0f)}},
                       Channel::Unreliable);
         },
         ErrorCode::NotAllowed},
        {"StreamByIdOnTheMastersBall", 3,
         [](auto& c) {
             c.SendRaw(msg::StreamCall{100002, 1, CallTarget::All, 0, {}}, Channel::Unreliable);
         },
         ErrorCode::NotAllowed},
        {"StreamByIdToUnknownPlayer", 2,
         [](auto& c) {
             c.SendRaw(msg::StreamCall{200001, 1, CallTarget::One, 9, {}}, Channel::Unreliable);
         },
         ErrorCode::UnknownPlayer},
        {"StreamByIdReliablyOnUnknownView", 2,
         [](auto& c) {
             // Sent without naming a channel, unlike the other streams: the compact form meets the
             // same checks when it does not come over the unreliable one.
             c.SendRaw(msg::StreamCall{999999, 1, CallTarget::All, 0, {}});
         },
         ErrorCode::UnknownView},
        {"StreamArrayPast256", 2,
         [](auto& c) {
             // view 200001, id 1, to others, one argument: a float[] of 257
             c.SendBytes(Bytes{static_cast<uint8_t>(MsgType::StreamCall), 0x82, 0xb5, 0x18, 1, 1, 1, 6, 0x81, 0x02,
                               10},
                         Channel::Unreliable);
         },
         ErrorCode::BadMessage},
        {"StreamCallNameTooLong", 2,
         [](auto& c) {
             c.SendRaw(msg::DeclareCall{std::string(65, 'n')});
         },
         ErrorCode::BadMessage},
        {"StreamByIdVerdictFromNonMaster", 2, // a scene view is the master's
         [](auto& c) {
             // The compact twin of the verdict by name above: using an id in place of the name
             // must not lead past the rule for scene views.
             c.SendRaw(msg::StreamCall{5, 1, CallTarget::One, 2, {}}, Channel::Unreliable);
         },
         ErrorCode::NotAllowed},
        {"StreamWithTheSenderStampedByTheClient", 2, // the server's form, naming the master as its sender
         [](auto& c) {
             c.SendBytes(Encode(ServerMessage{msg::StreamReceived{1, 100001, 1, {}}}), Channel::Unreliable);
         },
         ErrorCode::BadMessage},
        {"StreamByIdInMapForm", 2,
         [](auto& c) {
             c.SendBytes(Pack({{"t", int(MsgType::StreamCall)}, {"v", 200001}, {"id", 1}, {"to", 1}, {"args", {}}}),
                         Channel::Unreliable);
         },
         ErrorCode::BadMessage},
        {"BatchFromAClient", 2, // one packet, one message: a batch would pass the rate limit as one
         [](auto& c) {
             // Either message alone would be accepted, since C1 exists and belongs to the sender.
             // If the batch were split, C1 would change and the comparison of the room would fail.
             const Bytes one = Encode(ClientMessage{msg::SetPlayerProps{2, {{"C1", int32_t(9)}}}});
             Bytes batch;
             BatchAppend(batch, one);
             BatchAppend(batch, one);
             c.SendBytes(batch);
         },
         ErrorCode::BadMessage},
        {"StreamFloatNotFinite", 2,
         [](auto& c) {
             // view 200001, id 1, to others, one argument: a float[] of one raw NaN
             c.SendBytes(Bytes{static_cast<uint8_t>(MsgType::StreamCall), 0x82, 0xb5, 0x18, 1, 1, 1, 6, 1, 0, 0,
                               0, 0xc0, 0x7f},
                         Channel::Unreliable);
         },
         ErrorCode::BadMessage},
        {"StreamFixedPointFinerThan24Bits", 2,
         [](auto& c) {
             // Type 8 is a Vector3 array: one vector, 25 fraction bits, then three zero
             // components. The values are harmless, so the precision is what is refused.
             c.SendBytes(Bytes{static_cast<uint8_t>(MsgType::StreamCall), 0x82, 0xb5, 0x18, 1, 1, 1, 8, 1, 25, 0,
                               0, 0},
                         Channel::Unreliable);
         },
         ErrorCode::BadMessage},
        {"StreamFloatsAtOneFractionBit", 2, // relayed at the room's fraction bits, several times larger
         [](auto& c) {
             // 0x7e is 126, the zigzag form of 63, which is 31.5 at one fraction bit. At ten bits
             // the same value needs three bytes in place of one.
             c.SendBytes(Bytes{static_cast<uint8_t>(MsgType::StreamCall), 0x82, 0xb5, 0x18, 1, 1, 1, 6, 2, 1, 0x7e,
                               0x7e},
                         Channel::Unreliable);
         },
         ErrorCode::BadMessage},
        {"StreamRawFloatsThatFixedPointHolds", 2, // relayed in fixed point
         [](auto& c) {
             // Low byte first this is 1.5, exactly 1536/1024, so the fixed form would have held
             // it.
             c.SendBytes(Bytes{static_cast<uint8_t>(MsgType::StreamCall), 0x82, 0xb5, 0x18, 1, 1, 1, 6, 1, 0, 0, 0,
                               0xc0, 0x3f},
                         Channel::Unreliable);
         },
         ErrorCode::BadMessage},
        {"StreamIntPast32Bits", 2,
         [](auto& c) {
             // Five groups of seven set bits make a 35-bit number.
             c.SendBytes(Bytes{static_cast<uint8_t>(MsgType::StreamCall), 0x82, 0xb5, 0x18, 1, 1, 1, 0, 0xff, 0xff,
                               0xff, 0xff, 0x7f},
                         Channel::Unreliable);
         },
         ErrorCode::BadMessage},
        {"StreamBoolsPastTheEnd", 2, // 100 bools in 2 bytes
         [](auto& c) {
             // The count has to be held against the bytes that are left before the values are
             // read.
             c.SendBytes(Bytes{static_cast<uint8_t>(MsgType::StreamCall), 0x82, 0xb5, 0x18, 1, 1, 1, 5, 100, 0xff,
                               0xff},
                         Channel::Unreliable);
         },
         ErrorCode::BadMessage},
        {"StreamTextPastTheEnd", 2,
         [](auto& c) {
             // Claims 127 characters and brings one.
             c.SendBytes(Bytes{static_cast<uint8_t>(MsgType::StreamCall), 0x82, 0xb5, 0x18, 1, 1, 1, 3, 0x7f, 'a'},
                         Channel::Unreliable);
         },
         ErrorCode::BadMessage},
        {"StreamTooManyArguments", 2,
         [](auto& c) {
             c.SendRaw(msg::StreamCall{200001, 1, CallTarget::Others, 0,
                                       std::vector<PropertyValue>(wire::kMaxCallArgs + 1, int32_t(0))},
                       Channel::Unreliable);
         },
         ErrorCode::BadMessage},
        {"StreamCallNameEmpty", 2, [](auto& c) { c.SendRaw(msg::DeclareCall{""}); }, ErrorCode::BadMessage},
        {"StreamCallNameNotPlainText", 2, // every later joiner reads the room's names
         [](auto& c) {
             // Names are handed to players who join later and may be printed in logs, so a line
             // break is refused when the name is declared.
             c.SendRaw(msg::DeclareCall{"Pose\n"});
         },
         ErrorCode::BadMessage},
        {"RoomObjectDestroyedByNonMaster", 2, [](auto& c) { c.SendRaw(msg::DestroyObject{100002}); },
         ErrorCode::NotAllowed},
        {"SomeoneElsesObjectDestroyed", 1, [](auto& c) { c.SendRaw(msg::DestroyObject{200001}); },
         ErrorCode::NotAllowed},
        {"SecondHello", 2,
         [](auto& c) {
             // The first hello has been answered by now; a second could otherwise change who the
             // peer is while it is in a room.
             c.SendRaw(msg::Hello{"tumblix", "1", "again"});
         },
         ErrorCode::NotAllowed},
    };
    return cases;
}

// The parameter is an index into Forgeries and not the entry itself, so the name generator and the
// test body look up the same row.
class ServerRulesTest : public HubTest, public ::testing::WithParamInterface<size_t> {
protected:
    ServerRulesTest() : HubTest(RulesConfig()) {}
};

TEST_P(ServerRulesTest, ForgedMessageIsRefusedAndChangesNothing) {
    const Forgery& f = Forgeries()[GetParam()];
    // The order matters: it makes a, b and c actors 1, 2 and 3, the numbers the cases use.
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    TestClient& c = InRoom("c");
    // The ids are asserted because the cases name them as literals; another numbering would make
    // them test something else.
    ASSERT_EQ(a.conn.CreateObject("Character", {}, kIdentity, false), 100001);
    ASSERT_EQ(a.conn.CreateObject("SceneProp/Ball", {}, kIdentity, true), 100002);
    ASSERT_EQ(b.conn.CreateObject("Character", {}, kIdentity, false), 200001);
    a.conn.SetRoomProperties({{"SHOW1", int32_t(1)}});
    b.conn.SetPlayerProperties(2, {{"C1", int32_t(1)}, {"C2", int32_t(2)}, {"C3", int32_t(3)}});
    // The first unreliable call by name is what makes the room agree id 1, which the cases that
    // stream by id depend on.
    a.conn.Call(100001, "Pose", CallTarget::Others, 0, {}, Channel::Unreliable);
    // d is actor 1 of its own room, so view 100001 exists in both rooms at once.
    TestClient& d = InRoom("d", "S");
    ASSERT_EQ(d.conn.CreateObject("Character", {}, kIdentity, false), 100001);
    for (const char* name : {"A", "B", "C"})
        d.conn.Call(100001, name, CallTarget::Others, 0, {}, Channel::Unreliable);
    // Setup must have reached everyone before the snapshot and the clearing below, or its late
    // effects would be taken for those of the message under test.
    Run();
    const Server::RoomSummary before = Room();
    // The empty first slot lets actor numbers serve as indexes.
    TestClient* by[] = {nullptr, &a, &b, &c};
    // From here on, a line can come only from the message under test. A relayed call would show as
    // well, since the recorder writes a line for it.
    for (TestClient* t : {&a, &b, &c})
        t->events.lines.clear();
    const std::string expectedLog = "refused (" + std::string(ToString(f.code)) + ")";

    // Opened after the setup, so that only what the server logs about this message is captured.
    LogCapture log;
    f.send(by[f.offender]->conn);
    Run();

    TestClient& offender = *by[f.offender];
    // back() needs an entry, so the test stops here if nothing was refused.
    ASSERT_FALSE(offender.events.refusals.empty());
    EXPECT_EQ(offender.events.refusals.back(), f.code);
    EXPECT_TRUE(log.Contains(expectedLog)) << "no server line with " << expectedLog;
    // Compares the whole summary: master, flags, scene, properties and views. A partly applied
    // message fails here even if nobody was told of it.
    EXPECT_EQ(Room(), before);
    for (TestClient* t : {&a, &b, &c}) {
        // The sender has heard its own refusal; the others must have heard nothing.
        if (t == &offender) continue;
        EXPECT_TRUE(t->events.lines.empty())
            << t->conn.Settings().nick << " heard " << t->events.lines.front();
    }
    // The offender stays connected and in the room, and may go on honestly.
    EXPECT_TRUE(offender.conn.InRoom());
    // For player 2 this is the fourth property, which just fits the table, and only as long as the
    // refused write left nothing behind.
    offender.conn.SetPlayerProperties(offender.conn.LocalActor(), {{"ok", true}});
    Run();
    // Also holds when a is the sender: the server's echo reaches the writer too.
    EXPECT_TRUE(a.events.Heard("player " + std::to_string(f.offender) + " {\"ok\":true}"));
}

// The range is taken from the list's size, so cases are counted without a number to keep up to
// date.
INSTANTIATE_TEST_SUITE_P(Forgeries, ServerRulesTest, ::testing::Range<size_t>(0, Forgeries().size()),
                         [](const auto& info) { return std::string(Forgeries()[info.param].name); });

class ServerHandshakeTest : public HubTest {};

TEST_F(ServerHandshakeTest, VersionMismatchIsToldThenClosed) {
    TestClient& old = Add("old");
    // Changed after the link is opened and before any time passes, so the hello still goes out
    // with this version.
    old.conn.Settings().version = "0";
    Run();
    EXPECT_TRUE(old.events.Heard("refused Hello VersionMismatch"));
    EXPECT_TRUE(old.events.Heard("disconnected VersionMismatch"));
    EXPECT_FALSE(old.conn.IsConnected());
    // The server has let go of the peer too, not just the client of the link.
    EXPECT_EQ(hub.GetServer().PeerCount(), 0u);
}

TEST_F(ServerHandshakeTest, NothingButHelloBeforeWelcomeAndSilentPeersAreClosed) {
    // A bare link without a ClientConnection, so nothing sends a hello on its behalf and the
    // replies have to be read by hand.
    auto raw = hub.Connect();
    raw->Send(Channel::Reliable, Encode(ClientMessage{msg::CreateRoom{"R", {}}}));
    Run(20);
    Packet p;
    ASSERT_TRUE(raw->Receive(p));
    auto d = DecodeServerMessage(p.bytes);
    ASSERT_TRUE(d.message);
    EXPECT_EQ(std::get<msg::Failure>(*d.message).code, ErrorCode::NotWelcome);
    // The request was answered with a refusal and not kept for after a welcome.
    EXPECT_EQ(hub.GetServer().RoomCount(), 0u);
    // With the 20 ms above this goes past the limit counted from connecting. Having sent something
    // else does not stop the hello timeout.
    Run(hub.GetServer().Config().helloTimeoutMs);
    EXPECT_EQ(raw->State(), LinkState::Closed);
    EXPECT_EQ(hub.GetServer().PeerCount(), 0u);
}

TEST_F(ServerHandshakeTest, FloodIsCutToTheRateAndNoticedOncePerSecond) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    const int32_t view = a.conn.CreateObject("Character", {}, kIdentity, false);
    Run();
    const auto& cfg = hub.GetServer().Config();
    LogCapture log;
    // Queued without letting time pass, so the bucket cannot refill between the calls.
    for (int i = 0; i < 2000; ++i)
        a.conn.Call(view, "Spam", CallTarget::Others, 0, {int32_t(i)});
    Run(10);
    // The burst passes; the rest is dropped, with one notice and one log line.
    EXPECT_NEAR(static_cast<double>(b.events.calls.size()), cfg.messageBurst, 5);
    EXPECT_EQ(log.Count("rate above"), 1);
    EXPECT_EQ(std::count(a.events.refusals.begin(), a.events.refusals.end(), ErrorCode::RateLimited), 1);
    b.events.calls.clear();
    Run(1000); // the bucket refills
    a.conn.Call(view, "After", CallTarget::Others, 0, {});
    Run();
    ASSERT_FALSE(b.events.calls.empty());
    // A separate name shows that the link is usable again and not merely that an old call came
    // through late.
    EXPECT_EQ(b.events.calls.back().name, "After");
}

TEST_F(ServerHandshakeTest, BytesAboveTheBudgetAreDroppedAndNoticedOnce) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    const int32_t view = a.conn.CreateObject("Character", {}, kIdentity, false);
    Run();
    const auto& cfg = hub.GetServer().Config();
    // 14 * 500 characters: large enough to use up the byte budget in few calls, yet below the 9000
    // bytes that are refused outright as a packet.
    const std::vector<PropertyValue> big{std::vector<std::string>(14, std::string(500, 'x'))}; // about 7 KB
    // Measured from the real encoding, so the number of calls that should fit follows the format
    // if it changes.
    const size_t size = Encode(ClientMessage{msg::Call{view, "Big", CallTarget::Others, 0, big}}).size();
    LogCapture log;
    for (int i = 0; i < 60; ++i) // well under the message rate, far over the byte burst
        a.conn.Call(view, "Big", CallTarget::Others, 0, big);
    Run(10);
    // The burst divided by one message's size, with slack for the part of a message left over,
    // earlier traffic and the refill during 10 ms.
    EXPECT_NEAR(static_cast<double>(b.events.calls.size()), cfg.byteBurst / static_cast<double>(size), 1.5);
    EXPECT_EQ(log.Count("byte rate above"), 1);
    // Nearly 60 calls go the same way, but the sender is told once, as with the message rate.
    EXPECT_EQ(std::count(a.events.refusals.begin(), a.events.refusals.end(), ErrorCode::RateLimited), 1);
    b.events.calls.clear();
    Run(1000); // a second's worth comes back
    // A small call, so it needs only a little of the budget that has come back.
    a.conn.Call(view, "After", CallTarget::Others, 0, {});
    Run();
    ASSERT_FALSE(b.events.calls.empty());
    EXPECT_EQ(b.events.calls.back().name, "After");
}

} // namespace
