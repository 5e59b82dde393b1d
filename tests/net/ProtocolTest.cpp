// Wire round trips of every message and exact value types; decoding refusals are covered with the server
// rules.
#include "net/Protocol.h"

#include "engine/math/Types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

using namespace tumblix;

namespace {

// One value of each type, with the integer extremes, a non-ASCII string, an empty string and an
// empty array. The array floats are whole multiples of 1/1024, such as -0.5 = -512/1024, which
// lets the same set pass through the streamed form unchanged. Keep that true when adding floats to
// an array.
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
    // Must come before the dereference below. An ASSERT leaves only this helper, so the caller
    // goes on with its next message.
    ASSERT_TRUE(d.message) << d.error;
    // The type is reported apart from the message, so it needs its own check: a refused message
    // can still name its type.
    EXPECT_EQ(d.type, TypeOf(m));
    EXPECT_TRUE(*d.message == m) << "decoded values differ from those sent";
}

TEST(Protocol, EveryClientMessageRoundTrips) {
    std::vector<PropertyValue> args;
    for (const auto& kv : EveryType())
        args.push_back(kv.second);
    // The list is kept by hand and nothing compares it with the variant's alternatives, so a new
    // client message is not covered until it is added here.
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
        msg::DeclareCall{"RpcSyncRigidbodyVelocities"},
        // Every value type in the compact form; these floats are whole steps, so they come back exact.
        msg::StreamCall{100001, 3, CallTarget::One, 4, args},
        msg::StreamCall{-5, wire::kMaxCallIds, CallTarget::Others, 0, {}},
    };
    for (const auto& m : all) {
        // The checks fail inside a shared helper, so this trace is what tells which message was at
        // fault.
        SCOPED_TRACE(ToString(TypeOf(m)));
        ExpectRoundTrip(m, [](const Bytes& b) { return DecodeClientMessage(b); });
    }
}

TEST(Protocol, EveryServerMessageRoundTrips) {
    // One player without properties and one with every type, so that an empty table nested in a
    // list is read back as well as a full one.
    msg::Joined joined{{"R", false, false, 8, 1, "PlayScene", EveryType()},
                       2,
                       true,
                       {{1, "a", {}}, {2, "b", EveryType()}},
                       {"Pose", "RpcSyncRigidbodyVelocities"}};
    std::vector<PropertyValue> args;
    for (const auto& kv : EveryType())
        args.push_back(kv.second);
    // The 32-bit extremes stand in for ids and times, where a narrower or unsigned reading would
    // show. As with the client's list, new messages have to be added by hand.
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
        msg::CallNamed{wire::kMaxCallIds, "Pose"},
        msg::StreamReceived{2, 200001, 1, args},
        msg::StreamReceived{INT32_MAX, INT32_MIN, 2, {}},
    };
    for (const auto& m : all) {
        SCOPED_TRACE(ToString(TypeOf(m)));
        ExpectRoundTrip(m, [](const Bytes& b) { return DecodeServerMessage(b); });
    }
}

TEST(Protocol, ValuesKeepTheirExactType) {
    auto d = DecodeClientMessage(Encode(ClientMessage{msg::SetRoomProps{EveryType()}}));
    ASSERT_TRUE(d.message) << d.error;
    // Refers into d, which must stay alive while p is used.
    const Properties& p = std::get<msg::SetRoomProps>(*d.message).props;
    EXPECT_EQ(p, EveryType());
    // An int that happens to be whole is still an int, a whole float still a float.
    auto ints =
        DecodeClientMessage(Encode(ClientMessage{msg::SetRoomProps{{{"x", 2.0f}, {"y", int32_t(2)}}}}));
    ASSERT_TRUE(ints.message);
    const Properties& q = std::get<msg::SetRoomProps>(*ints.message).props;
    // 2.0 and 2 are equal as numbers, so a comparison of values could miss a change of type; the
    // tag is compared instead.
    EXPECT_EQ(TypeOf(q.at("x")), ValueType::Float);
    EXPECT_EQ(TypeOf(q.at("y")), ValueType::Int);
}

TEST(Protocol, FloatArraysTravelAsPackedSingles) {
    // 22 vectors of three floats make 66 singles, 264 bytes when packed. As separate MessagePack
    // floats they would take 5 bytes each, 330 in all, which is over the 304 allowed below.
    const std::vector<Vector3> velocities(22, Vector3(0.1f, -2, 3.5f));
    const Bytes b =
        Encode(ClientMessage{msg::Call{100001, "Sync", CallTarget::Others, 0, {velocities, 0.5f}}});
    // 264 bytes of floats in one bin, plus the call's own fields.
    EXPECT_LE(b.size(), 22u * 12 + 40);
    // The same bound for plain floats: packed they are 400 bytes, under the limit of 420, while
    // one by one they would be 500.
    const Bytes floats = Encode(ClientMessage{msg::SetRoomProps{{{"f", std::vector<float>(100, 1.25f)}}}});
    EXPECT_LT(floats.size(), 100u * 4 + 20);
    auto d = DecodeClientMessage(b);
    ASSERT_TRUE(d.message) << d.error;
    // Equal to the last bit although 0.1 is no multiple of 1/1024: a call by name carries whole
    // singles, unlike the streamed form tested next.
    EXPECT_EQ(std::get<std::vector<Vector3>>(std::get<msg::Call>(*d.message).args[0]), velocities);
}

// The two streams of an avatar as the game sends them: a pose snapshot and the ragdoll's velocities.
TEST(Protocol, StreamedCallsAreCompactAndTheirFloatsWithinAStep) {
    // Eleven vectors in each list, with values that mostly fall between two steps, so that
    // rounding really takes place.
    std::vector<Vector3> velocities, angular;
    for (int i = 0; i < 11; ++i) {
        velocities.emplace_back(0.37f * i - 2, -9.81f + 0.1f * i, 3.3f);
        angular.emplace_back(-0.013f * i, 4.7f, -6.5f + 0.5f * i);
    }
    const std::vector<PropertyValue> stream{velocities, angular, 0.8f};
    // The same call in both forms. The compact one replaces the name by a number and the floats by
    // fixed point, and has to come out at half the size or less.
    const Bytes named = Encode(ServerMessage{msg::CallReceived{3, 300001, "RpcSyncRigidbodyVelocities", stream}});
    const Bytes compact = Encode(ServerMessage{msg::StreamReceived{3, 300001, 2, stream}});
    EXPECT_LE(compact.size(), named.size() / 2) << named.size() << " bytes by name";
    const std::vector<float> pose{-153.25f, 12.004f, 88.1f, 0.0f, -0.7071068f, 0.7071068f, 0.5f, 1, 0};
    const Bytes snapshot =
        Encode(ServerMessage{msg::StreamReceived{3, 300001, 1, {int32_t(123456789), pose}}});
    // Nine whole singles alone would be 36 bytes, leaving four for the sender, view, id, time and
    // headers, so this bound holds only while the floats are packed smaller.
    EXPECT_LE(snapshot.size(), 40u);

    auto d = DecodeServerMessage(compact);
    ASSERT_TRUE(d.message) << d.error;
    const auto& got = std::get<msg::StreamReceived>(*d.message).args;
    // Walks the vectors as one run of floats, 11 * 3 = 33 of them, which needs Vector3 to be
    // exactly three adjacent floats without padding.
    auto within = [](const float* sent, const float* came, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            // A full step and not half of one, because values are cut toward zero and not rounded
            // to the nearest. At 10 fraction bits 3.3 becomes 3379/1024, about 3.2998, and -9.81
            // becomes -10045/1024, about -9.8096.
            EXPECT_LE(std::fabs(came[i] - sent[i]), wire::kStreamFloatStep);
            EXPECT_LE(std::fabs(came[i]), std::fabs(sent[i])) << "toward zero, so a unit rotation stays one";
        }
    };
    within(&velocities[0].x, &std::get<std::vector<Vector3>>(got[0])[0].x, 33);
    within(&angular[0].x, &std::get<std::vector<Vector3>>(got[1])[0].x, 33);
    EXPECT_EQ(std::get<float>(got[2]), 0.8f) << "a single float travels whole";
    // Decoding and encoding again changes nothing: the server relays what it was sent.
    EXPECT_EQ(Encode(ServerMessage{*d.message}), compact);

    // Values too large for the fixed point travel whole; values that are not finite are refused.
    const std::vector<float> huge{3e9f, -1e20f, 0.5f};
    auto big = DecodeServerMessage(Encode(ServerMessage{msg::StreamReceived{1, 1, 1, {huge}}}));
    ASSERT_TRUE(big.message) << big.error;
    // The 0.5 would fit fixed point, but the form is chosen once for a whole array, so it travels
    // whole beside the large values.
    EXPECT_EQ(std::get<std::vector<float>>(std::get<msg::StreamReceived>(*big.message).args[0]), huge);
    // Encoding lets the NaN through; it is the receiving side that refuses it, in either
    // direction.
    const std::vector<float> nan{1, std::numeric_limits<float>::quiet_NaN()};
    EXPECT_FALSE(DecodeServerMessage(Encode(ServerMessage{msg::StreamReceived{1, 1, 1, {nan}}})).message);
    EXPECT_FALSE(DecodeClientMessage(Encode(ClientMessage{
                                         msg::StreamCall{1, 1, CallTarget::All, 0, {std::vector<float>{INFINITY}}}}))
                     .message);
}

TEST(Protocol, CompactFormsRefuseWhatBreaksABound) {
    // An integer followed by an array, so that the cuts below fall inside the header, a varint, an
    // array's header and its values.
    const Bytes good =
        Encode(ClientMessage{msg::StreamCall{200001, 2, CallTarget::Others, 0, {int32_t(7), std::vector<float>{1, 2}}}});
    ASSERT_TRUE(DecodeClientMessage(good).message);
    // Every cut of a good message fails cleanly, naming its type once that has read.
    for (size_t n = 1; n < good.size(); ++n) {
        auto d = DecodeClientMessage(std::span(good).first(n));
        EXPECT_FALSE(d.message) << n;
        EXPECT_EQ(d.type, MsgType::StreamCall) << n;
    }
    const uint8_t type = static_cast<uint8_t>(MsgType::StreamCall);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    // The bytes are type, view, call id, target, argument count, then each argument's type and
    // payload. A view of 2 is 1 in zigzag form. Each row breaks one bound and keeps what stands
    // before it valid, so the expected error is the first one met. In "array past 256" the count
    // 0x81, 0x02 is 1 + 2 * 128 = 257.
    const Case cases[] = {
        {"call id 0", {type, 2, 0, 1, 0}, "call id out of range"},
        {"call id past the table's bound", {type, 2, wire::kMaxCallIds + 1, 1, 0}, "call id out of range"},
        {"unknown target", {type, 2, 1, 3, 0}, "unknown call target"},
        {"view past 32 bits", {type, 0xff, 0xff, 0xff, 0xff, 0x7f, 1, 1, 0}, "field 'view' must be a 32-bit integer"},
        {"varint of six bytes", {type, 0x80, 0x80, 0x80, 0x80, 0x80, 0, 1, 1, 0}, "field 'view' must be a 32-bit integer"},
        {"too many arguments", {type, 2, 1, 1, 17}, "a call has more than 16 arguments"},
        {"unknown value type", {type, 2, 1, 1, 1, 9}, "argument 0: unknown value type 9"},
        {"bool that is not", {type, 2, 1, 1, 1, 1, 2}, "argument 0: bool payload is not a bool"},
        {"array past 256", {type, 2, 1, 1, 1, 6, 0x81, 0x02, 10}, "argument 0: float[] holds more than 256 floats"},
        {"fixed point finer than 24 bits", {type, 2, 1, 1, 1, 6, 1, 25, 0},
         "argument 0: float[] payload is not finite floats in their streamed form"},
        {"raw float not finite", {type, 2, 1, 1, 1, 2, 0, 0, 0xc0, 0x7f}, "argument 0: float payload is not a finite float"},
        {"string not UTF-8", {type, 2, 1, 1, 1, 3, 2, 0xc0, 0xaf}, "argument 0: string payload is not text of at most 512 bytes"},
        {"bytes after it", {type, 2, 1, 1, 0, 0}, "bytes after the message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = DecodeClientMessage(c.bytes);
        EXPECT_FALSE(d.message);
        // Compared word for word, so rewording an error in the decoder means changing it here too.
        EXPECT_EQ(d.error, c.error);
    }
    // Each direction has its own compact message; the other's does not read, nor a map form of either.
    EXPECT_FALSE(DecodeServerMessage(good).message);
    // Even with the right type number, a map is refused for a message that has a compact form.
    EXPECT_FALSE(DecodeClientMessage(nlohmann::json::to_msgpack({{"t", int(MsgType::StreamCall)}})).message);
}

// The server decodes a stream and encodes it again for the room, which pays its sender's byte budget only if
// the relay is no larger than what was sent. A sender choosing its own float form must not grow it.
TEST(Protocol, ARelayedStreamIsNoLargerThanTheStreamSent) {
    // Writes seven bits at a time, lowest first, with the top bit set while more follow: 257
    // becomes 0x81, 0x02.
    auto var = [](Bytes& b, uint64_t v) {
        for (; v >= 0x80; v >>= 7)
            b.push_back(static_cast<uint8_t>(v | 0x80));
        b.push_back(static_cast<uint8_t>(v));
    };
    // Zigzag: 0, -1, 1, -2 become 0, 1, 2, 3, so that small negative numbers stay short. The shift
    // by 63 spreads the sign over all the bits.
    auto zz = [](int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); };
    // view 200001, id 1, to others, one float[] of `n`: its form's byte, then `each` for every value
    auto stream = [&](size_t n, uint8_t form, const std::function<void(Bytes&, size_t)>& each) {
        // 0x82, 0xb5, 0x18 is the varint of 400002, which is 200001 in zigzag form.
        Bytes b{static_cast<uint8_t>(MsgType::StreamCall), 0x82, 0xb5, 0x18, 1, 1, 1, 6};
        var(b, n);
        b.push_back(form);
        for (size_t i = 0; i < n; ++i)
            each(b, i);
        return b;
    };
    // Copies the bytes as they lie in memory, which matches the wire's low byte first on a
    // little-endian machine.
    auto raw = [](Bytes& b, float f) {
        uint8_t u[4];
        std::memcpy(u, &f, 4);
        b.insert(b.end(), u, u + 4);
    };
    const uint8_t fixed = wire::kStreamFractionBits;
    // Makes the array 255 one-byte zeros and one five-byte value, 260 bytes. Were it decoded and
    // sent on as raw singles because one value is out of range, it would take 1024.
    const int64_t past = int64_t(1) << 30; // 2^20 at 10 fraction bits: past the fixed range
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The bytes per value if these were relayed in the usual form. One fraction bit: 63 is 31.5 in
    // one byte, but 32256 at ten bits needs three. Rounding up: 2^27 - 1 takes four bytes, a
    // single float makes it 2^27, and that takes five. Raw 1e6 takes four bytes, but five in fixed
    // point. At 24 bits, -32 shrinks from five to three.
    const Case cases[] = {
        {"honest", Encode(ClientMessage{msg::StreamCall{200001, 1, CallTarget::Others, 0,
                                                         {std::vector<float>{1.5f, -2, 0.25f, 1e6f, -3e9f}}}})},
        {"zeros in fixed point, one past its range",
         stream(256, fixed, [&](Bytes& b, size_t i) { var(b, zz(i == 255 ? past : 0)); })},
        {"one fraction bit",
         stream(256, 1, [&](Bytes& b, size_t) { var(b, zz(63)); })},
        {"24 fraction bits", stream(256, 24, [&](Bytes& b, size_t) { var(b, zz(-(int64_t(1) << 29))); })},
        {"fixed point a single float rounds up",
         stream(256, fixed, [&](Bytes& b, size_t) { var(b, zz((int64_t(1) << 27) - 1)); })},
        {"raw where fixed point holds them",
         stream(256, 0, [&](Bytes& b, size_t) { raw(b, 1e6f); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = DecodeClientMessage(c.bytes);
        // The plain stream must decode, or the test would check nothing. The others may be refused
        // instead, which also keeps the relay from growing.
        if (c.name == std::string("honest")) {
            ASSERT_TRUE(d.message) << d.error;
        }
        if (!d.message) continue;
        auto& m = std::get<msg::StreamCall>(*d.message);
        // The relay as the server would build it: the sender is stamped in and the target is left
        // out.
        const Bytes relayed = Encode(ServerMessage{msg::StreamReceived{8, m.view, m.id, std::move(m.args)}});
        EXPECT_LE(relayed.size(), c.bytes.size()) << "relayed " << relayed.size() << " bytes for "
                                                  << c.bytes.size() << " sent";
    }
}

TEST(Protocol, BatchesSplitIntoTheirMessagesAndBadFramingIsRefused) {
    const Bytes a = Encode(ServerMessage{msg::PlayerLeft{5}});
    // 75 floats of 1.0 take two bytes each in fixed point, so this message is over 127 bytes and
    // its length in the batch needs two bytes.
    const Bytes b = Encode(ServerMessage{msg::StreamReceived{2, 200001, 1, {std::vector<float>(300 / 4, 1.0f)}}});
    Bytes batch;
    BatchAppend(batch, a);
    BatchAppend(batch, b);
    // The short message again, after the long one: a length read wrongly would shift where this
    // one starts.
    BatchAppend(batch, a);
    // The parts are views into the packet, so the packet must outlive them.
    std::vector<std::span<const uint8_t>> parts;
    std::string error;
    ASSERT_TRUE(SplitPacket(batch, parts, error)) << error;
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_TRUE(std::ranges::equal(parts[0], a));
    EXPECT_TRUE(std::ranges::equal(parts[1], b));
    EXPECT_TRUE(std::ranges::equal(parts[2], a));
    // parts still holds three entries from the batch, so the size of one also shows that the call
    // starts its list afresh.
    ASSERT_TRUE(SplitPacket(a, parts, error));
    ASSERT_EQ(parts.size(), 1u) << "a lone message is its own packet";

    Bytes tooMany;
    // The <= makes one message more than a batch may hold.
    for (size_t i = 0; i <= wire::kMaxBatchMessages; ++i)
        BatchAppend(tooMany, a);
    Bytes cut = batch;
    // The last length now reaches one byte past the end.
    cut.pop_back();
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {wire::kBatchMark}},
        {"a length past the end", cut},
        {"a message of no bytes", {wire::kBatchMark, 0}},
        {"a length that does not end", {wire::kBatchMark, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
        {"more messages than a batch holds", tooMany},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(SplitPacket(c.bytes, parts, error));
        // A refusal has to say why, though the wording is left open here.
        EXPECT_FALSE(error.empty());
    }
}

TEST(Protocol, RefusalsNameTheTypeWhenItReads) {
    Bytes b = Encode(ClientMessage{msg::JoinRoom{"R"}});
    b.back() = 0xc1; // never-used byte inside the name
    auto bad = DecodeClientMessage(b);
    EXPECT_FALSE(bad.message);
    // Well formed and with a known type, but without the name, so the error can give both the type
    // and the missing field.
    auto noName = DecodeClientMessage(nlohmann::json::to_msgpack({{"t", int(MsgType::JoinRoom)}}));
    EXPECT_FALSE(noName.message);
    EXPECT_EQ(noName.type, MsgType::JoinRoom);
    EXPECT_EQ(noName.error, "missing field 'n'");
    // C0 AF is an overlong encoding of '/', which UTF-8 forbids.
    auto invalidUtf8 =
        DecodeClientMessage(nlohmann::json::to_msgpack({{"t", int(MsgType::JoinRoom)}, {"n", "\xC0\xAF"}}));
    EXPECT_FALSE(invalidUtf8.message);
    // A number outside the known types leaves the type empty; it is not handed on as a MsgType.
    auto unknown = DecodeClientMessage(nlohmann::json::to_msgpack({{"t", 200}}));
    EXPECT_FALSE(unknown.message);
    EXPECT_FALSE(unknown.type);
}

// A map whose keys are two printable characters each, nil values, after `head`.
Bytes ManyKeys(const nlohmann::json& head, size_t extra, bool repeatOne) {
    Bytes b;
    const size_t n = head.size() + extra;
    // The map header with a 32-bit count, written high byte first, since the short header holds no
    // more than 15 entries.
    b.push_back(0xdf);
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(n >> (8 * i)));
    for (const auto& [k, v] : head.items()) {
        Bytes kv = nlohmann::json::to_msgpack(nlohmann::json{{k, v}});
        b.insert(b.end(), kv.begin() + 1, kv.end()); // without its one-entry map header
    }
    for (size_t i = 0; i < extra; ++i) {
        // The last key becomes the first one again, "!!", so that the repeat lies as far from its
        // twin as it can.
        const size_t k = repeatOne && i + 1 == extra ? 0 : i;
        // A two-character string and nil. The index is written in base 90 from '!', so 91 gives
        // two double quotes, and keys stay distinct and printable up to 8100 of them. Two
        // characters cannot collide with the one-letter keys in head.
        b.insert(b.end(),
                 {0xa2, static_cast<uint8_t>('!' + k / 90), static_cast<uint8_t>('!' + k % 90), 0xc0});
    }
    return b;
}

TEST(Protocol, KeysTwiceAreRefusedInSmallAndLargeMaps) {
    auto small = DecodeClientMessage(nlohmann::json::to_msgpack({{"t", int(MsgType::LeaveRoom)}}));
    ASSERT_TRUE(small.message) << small.error;
    // A map of two entries with the same one-letter key and different values: taking either one
    // silently would hide the other.
    Bytes twice = {0x82, 0xa1, 't', static_cast<uint8_t>(MsgType::LeaveRoom), 0xa1, 't', 0x01};
    EXPECT_EQ(DecodeClientMessage(twice).error, "key 't' appears twice");

    const nlohmann::json head = {{"t", int(MsgType::JoinRoom)}, {"n", "R"}};
    // The control for the line after it: the same 1500 extra fields without a repeat are accepted,
    // so it is the repeat that is refused and not the size.
    auto many = DecodeClientMessage(ManyKeys(head, 1500, false));
    EXPECT_TRUE(many.message) << many.error; // fields it does not know are passed over
    EXPECT_EQ(DecodeClientMessage(ManyKeys(head, 1500, true)).error, "key '!!' appears twice");
}

TEST(Protocol, TextFormsForLogs) {
    // The text carries no type tags, quotes are escaped, and a whole float prints without a
    // fraction. The recorder's "room" and "player" lines are built with the same function, so a
    // change here alters what those tests match.
    EXPECT_EQ(ToText(Properties{
                  {"SHOW1", int32_t(2)}, {"a", std::string("x\"y")}, {"v", std::vector<Vector3>{{1, 2, 3}}}}),
              "{\"SHOW1\":2,\"a\":\"x\\\"y\",\"v\":[(1,2,3)]}");
    EXPECT_EQ(ToText(PropertyValue{std::vector<bool>{true, false}}), "[true,false]");
}

} // namespace
