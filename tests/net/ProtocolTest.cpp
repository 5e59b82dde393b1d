// Wire round trips of every message and exact value types; decoding refusals are covered with the server
// rules.
#include "net/Protocol.h"

#include "engine/math/Types.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tumblix;

namespace {

Properties EveryType() {
    return {{"i", int32_t(-7)},
            {"b", true},
            {"f", 1.5f},
            {"s", std::string("héllo")},
            {"ia", std::vector<int32_t>{1, INT32_MIN, INT32_MAX}},
            {"ba", std::vector<bool>{true, false}},
            {"fa", std::vector<float>{0.25f, -3.0f}},
            {"sa", std::vector<std::string>{"a", ""}},
            {"va", std::vector<Vector3>{{1, 2, 3}, {-0.5f, 0, 9}}},
            {"empty", std::vector<Vector3>{}}};
}

// Decoded values against the values sent: a field dropped on both sides fails here.
template <typename M, typename Decode> void ExpectRoundTrip(const M& m, Decode decode) {
    auto d = decode(Encode(m));
    ASSERT_TRUE(d.message) << d.error;
    EXPECT_EQ(d.type, TypeOf(m));
    EXPECT_TRUE(*d.message == m) << "decoded values differ from those sent";
}

TEST(Protocol, EveryClientMessageRoundTrips) {
    std::vector<PropertyValue> args;
    for (const auto& kv : EveryType())
        args.push_back(kv.second);
    const ClientMessage all[] = {
        msg::Hello{"tumblix", "1", "Nick"},
        msg::JoinRandom{},
        msg::CreateRoom{"Room_ID_1234", {false, false, 8}},
        msg::JoinRoom{"R"},
        msg::LeaveRoom{},
        msg::SetRoomProps{EveryType()},
        msg::SetPlayerProps{3, {{"SP", true}}},
        msg::SetRoomFlags{false, true},
        msg::SetRoomFlags{std::nullopt, false},
        msg::SetMaster{2},
        msg::Call{100001, "RpcSyncRigidbodyVelocities", CallTarget::One, 4, args},
        msg::CreateObject{100002, "SceneProp/Ball", {1, 2, 3}, Quat(0, 0.7071f, 0, 0.7071f), true},
        msg::LoadScene{"PlayScene"},
        msg::Ping{123456789012LL},
        msg::DestroyObject{100002},
    };
    for (const auto& m : all) {
        SCOPED_TRACE(ToString(TypeOf(m)));
        ExpectRoundTrip(m, [](const Bytes& b) { return DecodeClientMessage(b); });
    }
}

TEST(Protocol, EveryServerMessageRoundTrips) {
    msg::Joined joined{
        {"R", false, false, 8, 1, "PlayScene", EveryType()}, 2, true, {{1, "a", {}}, {2, "b", EveryType()}}};
    const ServerMessage all[] = {
        msg::Welcome{INT32_MIN, 19},
        msg::Failure{ErrorCode::RoomFull, MsgType::JoinRoom, "room R is full"},
        joined,
        msg::PlayerEntered{{5, "e", {{"C1", int32_t(3)}}}},
        msg::PlayerLeft{5},
        msg::RoomPropsChanged{1, {{"StartTime", int32_t(-5)}}},
        msg::PlayerPropsChanged{1, 2, {{"SwId", int32_t(0)}}},
        msg::RoomFlagsChanged{false, false},
        msg::MasterSwitched{2},
        msg::CallReceived{1, 7, "GameWon", {int32_t(3), std::string("x")}},
        msg::ObjectCreated{200001, 2, "Character", {0, 1, 0}, Quat(0, 0.7071f, 0, 0.7071f)},
        msg::SceneLoaded{1, "PlayScene"},
        msg::LeftRoom{},
        msg::Pong{-1, INT32_MAX, 3},
        msg::ObjectDestroyed{1, 100002},
    };
    for (const auto& m : all) {
        SCOPED_TRACE(ToString(TypeOf(m)));
        ExpectRoundTrip(m, [](const Bytes& b) { return DecodeServerMessage(b); });
    }
}

TEST(Protocol, ValuesKeepTheirExactType) {
    auto d = DecodeClientMessage(Encode(ClientMessage{msg::SetRoomProps{EveryType()}}));
    ASSERT_TRUE(d.message) << d.error;
    const Properties& p = std::get<msg::SetRoomProps>(*d.message).props;
    EXPECT_EQ(p, EveryType());
    // An int that happens to be whole is still an int, a whole float still a float.
    auto ints =
        DecodeClientMessage(Encode(ClientMessage{msg::SetRoomProps{{{"x", 2.0f}, {"y", int32_t(2)}}}}));
    ASSERT_TRUE(ints.message);
    const Properties& q = std::get<msg::SetRoomProps>(*ints.message).props;
    EXPECT_EQ(TypeOf(q.at("x")), ValueType::Float);
    EXPECT_EQ(TypeOf(q.at("y")), ValueType::Int);
}

TEST(Protocol, FloatArraysTravelAsPackedSingles) {
    const std::vector<Vector3> velocities(22, Vector3(0.1f, -2, 3.5f));
    const Bytes b =
        Encode(ClientMessage{msg::Call{100001, "Sync", CallTarget::Others, 0, {velocities, 0.5f}}});
    // 264 bytes of floats in one bin, plus the call's own fields.
    EXPECT_LE(b.size(), 22u * 12 + 40);
    const Bytes floats = Encode(ClientMessage{msg::SetRoomProps{{{"f", std::vector<float>(100, 1.25f)}}}});
    EXPECT_LT(floats.size(), 100u * 4 + 20);
    auto d = DecodeClientMessage(b);
    ASSERT_TRUE(d.message) << d.error;
    EXPECT_EQ(std::get<std::vector<Vector3>>(std::get<msg::Call>(*d.message).args[0]), velocities);
}

TEST(Protocol, RefusalsNameTheTypeWhenItReads) {
    Bytes b = Encode(ClientMessage{msg::JoinRoom{"R"}});
    b.back() = 0xc1; // never-used byte inside the name
    auto bad = DecodeClientMessage(b);
    EXPECT_FALSE(bad.message);
    auto noName = DecodeClientMessage(nlohmann::json::to_msgpack({{"t", int(MsgType::JoinRoom)}}));
    EXPECT_FALSE(noName.message);
    EXPECT_EQ(noName.type, MsgType::JoinRoom);
    EXPECT_EQ(noName.error, "missing field 'n'");
    auto invalidUtf8 =
        DecodeClientMessage(nlohmann::json::to_msgpack({{"t", int(MsgType::JoinRoom)}, {"n", "\xC0\xAF"}}));
    EXPECT_FALSE(invalidUtf8.message);
    auto unknown = DecodeClientMessage(nlohmann::json::to_msgpack({{"t", 200}}));
    EXPECT_FALSE(unknown.message);
    EXPECT_FALSE(unknown.type);
}

// A map whose keys are two printable characters each, nil values, after `head`.
Bytes ManyKeys(const nlohmann::json& head, size_t extra, bool repeatOne) {
    Bytes b;
    const size_t n = head.size() + extra;
    b.push_back(0xdf);
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(n >> (8 * i)));
    for (const auto& [k, v] : head.items()) {
        Bytes kv = nlohmann::json::to_msgpack(nlohmann::json{{k, v}});
        b.insert(b.end(), kv.begin() + 1, kv.end()); // without its one-entry map header
    }
    for (size_t i = 0; i < extra; ++i) {
        const size_t k = repeatOne && i + 1 == extra ? 0 : i;
        b.insert(b.end(),
                 {0xa2, static_cast<uint8_t>('!' + k / 90), static_cast<uint8_t>('!' + k % 90), 0xc0});
    }
    return b;
}

TEST(Protocol, KeysTwiceAreRefusedInSmallAndLargeMaps) {
    auto small = DecodeClientMessage(nlohmann::json::to_msgpack({{"t", int(MsgType::LeaveRoom)}}));
    ASSERT_TRUE(small.message) << small.error;
    Bytes twice = {0x82, 0xa1, 't', static_cast<uint8_t>(MsgType::LeaveRoom), 0xa1, 't', 0x01};
    EXPECT_EQ(DecodeClientMessage(twice).error, "key 't' appears twice");

    const nlohmann::json head = {{"t", int(MsgType::JoinRoom)}, {"n", "R"}};
    auto many = DecodeClientMessage(ManyKeys(head, 1500, false));
    EXPECT_TRUE(many.message) << many.error; // fields it does not know are passed over
    EXPECT_EQ(DecodeClientMessage(ManyKeys(head, 1500, true)).error, "key '!!' appears twice");
}

TEST(Protocol, TextFormsForLogs) {
    EXPECT_EQ(ToText(Properties{
                  {"SHOW1", int32_t(2)}, {"a", std::string("x\"y")}, {"v", std::vector<Vector3>{{1, 2, 3}}}}),
              "{\"SHOW1\":2,\"a\":\"x\\\"y\",\"v\":[(1,2,3)]}");
    EXPECT_EQ(ToText(PropertyValue{std::vector<bool>{true, false}}), "[true,false]");
}

} // namespace
