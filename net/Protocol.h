// The wire: MessagePack maps whose key "t" names the type, and, for streamed calls, a compact positional
// form whose first byte is its type (below 0x80, where no map begins). The server may pack several messages
// into one packet behind kBatchMark. Decoding checks every type, size and count, so a bad packet is refused
// before anything acts on it.
#pragma once

#include "net/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tumblix {

// Channel 0 is reliable and ordered; channel 1 is unreliable and sequenced (newer replaces older).
enum class Channel : uint8_t { Reliable = 0, Unreliable = 1 };
constexpr int kChannelCount = 2;

// Bounds on what a peer may send. Both sides decode with them; the server stores nothing larger.
namespace wire {
constexpr size_t kMaxClientMessageBytes = 8 * 1024;
constexpr size_t kMaxServerMessageBytes = 4 * 1024 * 1024; // a join carries the whole room
constexpr size_t kMaxNameBytes = 64;                       // room, template, scene and call names
constexpr size_t kMaxNickBytes = 32;
constexpr size_t kMaxKeyBytes = 32;
constexpr size_t kMaxStringBytes = 512; // a string value or array element
constexpr size_t kMaxArrayLength = 256;
constexpr size_t kMaxPropsPerWrite = 32;
constexpr size_t kMaxCallArgs = 16;
constexpr size_t kMaxPlayersInMessage = 256;
constexpr int kMaxClientDepth = 4; // message > table > value > payload
constexpr int kMaxServerDepth = 6; // message > players > player > table > value > payload
constexpr size_t kMaxCallIds = 64;  // streamed call names a room agrees ids for
// Floats of streamed calls travel in fixed point, truncated toward zero: at most this far off, and never
// larger in magnitude than they were sent (a unit quaternion stays one).
constexpr int kStreamFractionBits = 10;
constexpr float kStreamFloatStep = 1.0f / (1 << kStreamFractionBits);
// A batch: kBatchMark, then each message as a varint length and its bytes.
constexpr uint8_t kBatchMark = 0xc1; // a byte MessagePack never uses
constexpr size_t kMaxBatchMessages = 256;
constexpr size_t kBatchBytes = 1200; // a batch the server fills stays within one datagram
} // namespace wire

// View ids: actor * kViewsPerActor + n, n in [1, kViewsPerActor). Actor 0's range holds the views placed
// in scenes, which the master controls.
constexpr int32_t kViewsPerActor = 100000;
constexpr int32_t kMaxActorNumber = 20000; // keeps every view id inside int32

enum class MsgType : uint8_t {
    Unknown = 0, // a refused packet whose type did not read
    // client to server
    Hello = 1,
    JoinRandom,
    CreateRoom,
    JoinRoom,
    LeaveRoom,
    SetRoomProps,
    SetPlayerProps,
    SetRoomFlags,
    SetMaster,
    Call,
    CreateObject,
    LoadScene,
    Ping,
    DestroyObject,
    DeclareCall, // asks the room for an id for a streamed call's name
    StreamCall,  // compact form
    // server to client
    Welcome = 64,
    Failure,
    Joined,
    PlayerEntered,
    PlayerLeft,
    RoomPropsChanged,
    PlayerPropsChanged,
    RoomFlagsChanged,
    MasterSwitched,
    CallReceived,
    ObjectCreated,
    SceneLoaded,
    LeftRoom,
    Pong,
    ObjectDestroyed,
    CallNamed,      // the room's id for a streamed call's name
    StreamReceived, // compact form
};
const char* ToString(MsgType type);

enum class ErrorCode : int32_t {
    BadMessage = 1,  // did not decode, or broke a bound
    NotWelcome,      // nothing but a hello before the handshake
    VersionMismatch, // app id or version differ from the server's
    NotInRoom,
    AlreadyInRoom,
    NoMatchFound, // random join: no open, visible room with a free place
    RoomNotFound,
    RoomFull,
    RoomClosed,
    NameTaken,
    TooManyRooms,
    NotAllowed, // the sender may not do this (not master, not the controller, not its player)
    UnknownPlayer,
    UnknownView,
    UnknownName,  // a template or scene the registry does not hold
    LimitReached, // too many properties, objects or actors
    RateLimited,
    ServerFull, // every connection the server holds is taken
};
const char* ToString(ErrorCode code);

enum class CallTarget : uint8_t { All, Others, One };

namespace msg {

// ---- client to server
struct Hello {
    std::string appId, version, nick;
    bool operator==(const Hello&) const = default;
};
struct JoinRandom {
    bool operator==(const JoinRandom&) const = default;
};
struct RoomOptions {
    bool visible = true;
    bool open = true;
    int32_t maxPlayers = 0; // 0: as many as the server allows
    bool operator==(const RoomOptions&) const = default;
};
struct CreateRoom {
    std::string name; // empty: the server makes one up
    RoomOptions options;
    bool operator==(const CreateRoom&) const = default;
};
struct JoinRoom {
    std::string name;
    bool operator==(const JoinRoom&) const = default;
};
struct LeaveRoom {
    bool operator==(const LeaveRoom&) const = default;
};
struct SetRoomProps {
    Properties props;
    bool operator==(const SetRoomProps&) const = default;
};
struct SetPlayerProps {
    int32_t actor = 0;
    Properties props;
    bool operator==(const SetPlayerProps&) const = default;
};
struct SetRoomFlags {
    std::optional<bool> open, visible;
    bool operator==(const SetRoomFlags&) const = default;
};
struct SetMaster {
    int32_t actor = 0;
    bool operator==(const SetMaster&) const = default;
};
struct Call {
    int32_t view = 0;
    std::string name;
    CallTarget target = CallTarget::All;
    int32_t actor = 0; // target One only
    std::vector<PropertyValue> args;
    bool operator==(const Call&) const = default;
};
struct CreateObject {
    int32_t view = 0;
    std::string templateName;
    Vector3 position{0.0f};
    Quaternion rotation{1, 0, 0, 0};
    bool roomObject = false;
    bool operator==(const CreateObject&) const = default;
};
struct LoadScene {
    std::string name;
    bool operator==(const LoadScene&) const = default;
};
struct Ping {
    int64_t clientMs = 0;
    bool operator==(const Ping&) const = default;
};
// Removes a networked object for the whole room: its owner's own, or a room object by the master.
struct DestroyObject {
    int32_t view = 0;
    bool operator==(const DestroyObject&) const = default;
};
struct DeclareCall {
    std::string name;
    bool operator==(const DeclareCall&) const = default;
};
// A call by the id its room agreed for the name; floats to kStreamFloatStep.
struct StreamCall {
    int32_t view = 0;
    int32_t id = 0;
    CallTarget target = CallTarget::All;
    int32_t actor = 0; // target One only
    std::vector<PropertyValue> args;
    bool operator==(const StreamCall&) const = default;
};

// ---- server to client
struct Welcome {
    int32_t serverTime = 0;
    int32_t online = 0;
    bool operator==(const Welcome&) const = default;
};
struct Failure {
    ErrorCode code = ErrorCode::BadMessage;
    MsgType request = MsgType::Hello;
    std::string message;
    bool operator==(const Failure&) const = default;
};
struct PlayerState {
    int32_t actor = 0;
    std::string nick;
    Properties props;
    bool operator==(const PlayerState&) const = default;
};
struct RoomState {
    std::string name;
    bool open = true, visible = true;
    int32_t maxPlayers = 0;
    int32_t master = 0;
    std::string scene;
    Properties props;
    bool operator==(const RoomState&) const = default;
};
struct Joined {
    RoomState room;
    int32_t localActor = 0;
    bool created = false;             // this client made the room
    std::vector<PlayerState> players; // by actor number
    std::vector<std::string> callNames; // the room's streamed call names; id = index + 1
    bool operator==(const Joined&) const = default;
};
struct PlayerEntered {
    PlayerState player;
    bool operator==(const PlayerEntered&) const = default;
};
struct PlayerLeft {
    int32_t actor = 0;
    bool operator==(const PlayerLeft&) const = default;
};
struct RoomPropsChanged {
    int32_t sender = 0;
    Properties props;
    bool operator==(const RoomPropsChanged&) const = default;
};
struct PlayerPropsChanged {
    int32_t sender = 0;
    int32_t actor = 0;
    Properties props;
    bool operator==(const PlayerPropsChanged&) const = default;
};
struct RoomFlagsChanged {
    bool open = true, visible = true;
    bool operator==(const RoomFlagsChanged&) const = default;
};
struct MasterSwitched {
    int32_t actor = 0;
    bool operator==(const MasterSwitched&) const = default;
};
struct CallReceived {
    int32_t sender = 0;
    int32_t view = 0;
    std::string name;
    std::vector<PropertyValue> args;
    bool operator==(const CallReceived&) const = default;
};
struct ObjectCreated {
    int32_t view = 0;
    int32_t owner = 0; // 0: a room object
    std::string templateName;
    Vector3 position{0.0f};
    Quaternion rotation{1, 0, 0, 0};
    bool operator==(const ObjectCreated&) const = default;
};
struct SceneLoaded {
    int32_t sender = 0;
    std::string name;
    bool operator==(const SceneLoaded&) const = default;
};
struct LeftRoom {
    bool operator==(const LeftRoom&) const = default;
};
struct Pong {
    int64_t clientMs = 0;
    int32_t serverTime = 0;
    int32_t online = 0;
    bool operator==(const Pong&) const = default;
};
struct ObjectDestroyed {
    int32_t sender = 0;
    int32_t view = 0;
    bool operator==(const ObjectDestroyed&) const = default;
};
struct CallNamed {
    int32_t id = 0;
    std::string name;
    bool operator==(const CallNamed&) const = default;
};
struct StreamReceived {
    int32_t sender = 0;
    int32_t view = 0;
    int32_t id = 0;
    std::vector<PropertyValue> args;
    bool operator==(const StreamReceived&) const = default;
};

} // namespace msg

using ClientMessage =
    std::variant<msg::Hello, msg::JoinRandom, msg::CreateRoom, msg::JoinRoom, msg::LeaveRoom,
                 msg::SetRoomProps, msg::SetPlayerProps, msg::SetRoomFlags, msg::SetMaster, msg::Call,
                 msg::CreateObject, msg::LoadScene, msg::Ping, msg::DestroyObject, msg::DeclareCall,
                 msg::StreamCall>;
using ServerMessage =
    std::variant<msg::Welcome, msg::Failure, msg::Joined, msg::PlayerEntered, msg::PlayerLeft,
                 msg::RoomPropsChanged, msg::PlayerPropsChanged, msg::RoomFlagsChanged, msg::MasterSwitched,
                 msg::CallReceived, msg::ObjectCreated, msg::SceneLoaded, msg::LeftRoom, msg::Pong,
                 msg::ObjectDestroyed, msg::CallNamed, msg::StreamReceived>;

MsgType TypeOf(const ClientMessage& m);
MsgType TypeOf(const ServerMessage& m);

using Bytes = std::vector<uint8_t>;

// What one end of a connection has sent and received: message payloads, without the transport's headers.
struct Traffic {
    uint64_t bytesSent = 0, bytesReceived = 0;
    uint64_t messagesSent = 0, messagesReceived = 0;
    void Sent(size_t bytes) { bytesSent += bytes, ++messagesSent; }
    void Received(size_t bytes) { bytesReceived += bytes, ++messagesReceived; }
};
Bytes Encode(const ClientMessage& m);
Bytes Encode(const ServerMessage& m);

template <typename M> struct Decoded {
    std::optional<M> message;
    std::optional<MsgType> type; // known as soon as the type field reads, also when the rest fails
    std::string error;           // why it was refused
};
Decoded<ClientMessage> DecodeClientMessage(std::span<const uint8_t> bytes);
Decoded<ServerMessage> DecodeServerMessage(std::span<const uint8_t> bytes);

// Adds one encoded message to a batch (empty: a new one).
void BatchAppend(Bytes& batch, std::span<const uint8_t> message);
// The messages of one packet: itself, or the parts of a batch. False, with why, when a batch's framing is
// bad (no message, too many, a length past the end); the parts are not decoded yet.
bool SplitPacket(std::span<const uint8_t> packet, std::vector<std::span<const uint8_t>>& parts,
                 std::string& error);

// Printable ASCII only, at most maxBytes: for echoing anything a peer sent into a log line or a reply.
std::string SafeText(std::string_view text, size_t maxBytes = 200);

// Checks a table a peer wants to write: key and value bounds. Empty string when fine.
std::string CheckProperties(const Properties& props);

} // namespace tumblix
