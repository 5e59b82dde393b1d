/*
 * Turns network and scene callbacks into event log entries, measures the traffic of each show and
 * can record a client's messages for replay. CountingLink wraps the real link, so each payload
 * passes the recorder and the byte counters on its way. The event log drives the rest: a "show"
 * event takes a snapshot of the counters and a later "verdict" logs the rates since then. The
 * counters, window and recorder are plain globals shared by all links, so links and events have to
 * be handled on one thread.
 */
#include "Telemetry.h"

#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "net/service/NetworkCallbacks.h"
#include "net/service/NetworkService.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tumblix::client {
namespace {

// Payload bytes of the messages, as the game sends and receives them (transport headers not included).
uint64_t sent = 0, received = 0;
uint64_t wireSentBefore = 0, wireReceivedBefore = 0; // of links already closed
// The link whose wire bytes are still growing; not owned, and null when there is none.
const EnetClientLink* currentWire = nullptr;

// Steady time, so a change of the system clock cannot distort a show's length.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class Observer final : public NetworkCallbacks {
public:
    void OnConnectedToMaster() override { EventLog::Write("connected"); }
    void OnLeftRoom() override { EventLog::Write("left-room"); }
    void OnMasterClientSwitched(const NetPlayer& master) override {
        EventLog::Write("master-switched",
                        {{"actor", master.actor}, {"mine", NetworkService::IsMasterClient()}});
    }
    void OnDisconnected(DisconnectCause cause) override {
        EventLog::Write("disconnected", {{"cause", ToString(cause)}});
    }
};

// The counters as they stood when the show began. OnEvent fills this by position, so the order of
// the fields matters.
struct ShowWindow {
    bool open = false;
    double since = 0;
    uint64_t sent = 0, received = 0, wireSent = 0, wireReceived = 0;
};

ShowWindow window;

// Testing: with TUMBLIX_RECORD_SHOW_DIR set, what this client sends until the end of its first show goes to
// <dir>/<nick>.rec for the load generator (bench/net) to replay, streams by name. Records: int64 epoch ms,
// kind, channel, uint32 length, bytes (little-endian).
class ShowRecorder {
public:
    enum Kind : uint8_t { Message = 0, Actor = 1, ShowStart = 2, ShowEnd = 3 };
    // Without a directory, or when the file cannot be opened, file_ stays null and recording is
    // off for the whole run.
    void Open() {
        const char* dir = std::getenv("TUMBLIX_RECORD_SHOW_DIR");
        if (!dir || !*dir) return;
        std::string nick = NetworkService::NickName();
        if (nick.empty()) nick = "client";
        const auto path = std::filesystem::path(dir) / (nick + ".rec");
        file_ = std::fopen(path.string().c_str(), "wb");
        if (!file_) Debug::LogError("telemetry: cannot write " + path.string());
    }
    // Opened at the first message, once the nick is set.
    bool On() {
        // The flag is set whatever Open achieves, so a failed open is not tried again with every
        // message.
        if (!opened_) opened_ = true, Open();
        return file_ && !done_;
    }
    // Stream calls carry a number that only has meaning within this session's name table, so they
    // are rewritten as calls by name before they are stored. Numbers start at 1: id 3 reads
    // names_[2]. Messages that do not decode, or whose number is not in the table, are left out;
    // other messages are stored byte for byte.
    void Sent(Channel channel, std::span<const uint8_t> bytes) {
        if (!On()) return;
        auto d = DecodeClientMessage(bytes);
        if (!d.message) return;
        if (auto* s = std::get_if<msg::StreamCall>(&*d.message)) {
            if (s->id < 1 || static_cast<size_t>(s->id) > names_.size()) return;
            const Bytes named =
                Encode(ClientMessage{msg::Call{s->view, names_[s->id - 1], s->target, s->actor, s->args}});
            return Write(Message, channel, named);
        }
        Write(Message, channel, bytes);
    }
    // Writes nothing of the incoming traffic but the local actor number; its main work is to keep
    // the name table that Sent looks up.
    void Received(std::span<const uint8_t> packet) {
        if (!On()) return;
        std::string error;
        if (!SplitPacket(packet, parts_, error)) return;
        for (const auto& part : parts_) {
            if (part.empty() || part[0] == static_cast<uint8_t>(MsgType::StreamReceived)) continue;
            auto d = DecodeServerMessage(part);
            if (!d.message) continue;
            if (auto* j = std::get_if<msg::Joined>(&*d.message)) {
                // Joining replaces the whole table, as numbers from an earlier room no longer
                // apply.
                names_ = j->callNames;
                const int32_t actor = j->localActor;
                Write(Actor, Channel::Reliable,
                      std::span(reinterpret_cast<const uint8_t*>(&actor), sizeof actor));
            } else if (auto* n = std::get_if<msg::CallNamed>(&*d.message)) {
                // Names given later may lie past the end: id 5 in a table of three grows it to
                // five and fills the last entry.
                if (names_.size() < static_cast<size_t>(n->id)) names_.resize(n->id);
                names_[n->id - 1] = n->name;
            }
        }
    }
    void Show(bool start) {
        if (!On()) return;
        Write(start ? ShowStart : ShowEnd, Channel::Reliable, {});
        if (!start) {
            // Ends recording for good: On() is false from here, so later shows add nothing and the
            // closed file is not touched.
            done_ = true;
            std::fclose(file_);
            file_ = nullptr;
        }
    }

private:
    // Needs an open file, so callers check On() first. The fields are written one by one to keep
    // struct padding out: 8 + 2 + 4 = 14 bytes of header, then the payload. An actor record is
    // thus 18 bytes, and a show mark is the header alone.
    void Write(Kind kind, Channel channel, std::span<const uint8_t> bytes) {
        using namespace std::chrono;
        const int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        const uint8_t head[2] = {kind, static_cast<uint8_t>(channel)};
        const auto length = static_cast<uint32_t>(bytes.size());
        std::fwrite(&ms, sizeof ms, 1, file_);
        std::fwrite(head, 1, 2, file_);
        std::fwrite(&length, sizeof length, 1, file_);
        if (length) std::fwrite(bytes.data(), 1, length, file_);
    }
    std::FILE* file_ = nullptr;
    bool opened_ = false, done_ = false;
    std::vector<std::string> names_;
    std::vector<std::span<const uint8_t>> parts_;
};

ShowRecorder recorder;

// A second "show" before any verdict starts the measurement afresh, and a verdict without an open
// window is ignored. The "bytes" event written here matches neither branch, so it cannot set off
// another.
void OnEvent(const std::string& event) {
    if (event == "show") {
        recorder.Show(true);
        window = {true,
                  Now(),
                  CountingLink::TotalSent(),
                  CountingLink::TotalReceived(),
                  CountingLink::WireSent(),
                  CountingLink::WireReceived()};
    } else if (event == "verdict" && window.open) {
        recorder.Show(false);
        window.open = false;
        // At least a millisecond, so that a verdict right after the start does not divide by zero.
        const double seconds = std::max(Now() - window.since, 1e-3);
        // Whole bytes per second: 12000 bytes over 8 seconds give 1500.
        auto rate = [&](uint64_t now, uint64_t then) {
            return std::round(static_cast<double>(now - then) / seconds);
        };
        EventLog::Write("bytes",
                        {{"seconds", std::round(seconds * 10) / 10},
                         {"sentPerSecond", rate(CountingLink::TotalSent(), window.sent)},
                         {"receivedPerSecond", rate(CountingLink::TotalReceived(), window.received)},
                         {"wireSentPerSecond", rate(CountingLink::WireSent(), window.wireSent)},
                         {"wireReceivedPerSecond", rate(CountingLink::WireReceived(), window.wireReceived)}});
    }
}

} // namespace

// The wire pointer is only borrowed and may be null; then payload is still counted but wire bytes
// are not.
CountingLink::CountingLink(std::unique_ptr<ClientLink> inner, const EnetClientLink* wire)
    : inner_(std::move(inner)), wire_(wire) {
    if (wire_) currentWire = wire_;
}

// The body runs before inner_ is destroyed, so a wire link owned by it can still be read. Its
// totals move into the closed sums, and the pointer is cleared so that they are not counted twice.
CountingLink::~CountingLink() {
    if (wire_) {
        wireSentBefore += wire_->WireBytesSent();
        wireReceivedBefore += wire_->WireBytesReceived();
    }
    // A newer link may have taken over already; it must stay current.
    if (currentWire == wire_) currentWire = nullptr;
}

void CountingLink::Send(Channel channel, std::span<const uint8_t> bytes) {
    recorder.Sent(channel, bytes);
    sent += bytes.size();
    inner_->Send(channel, bytes);
}

// Only a packet that really arrived is recorded and counted.
bool CountingLink::Receive(Packet& out) {
    if (!inner_->Receive(out)) return false;
    recorder.Received(out.bytes);
    received += out.bytes.size();
    return true;
}

uint64_t CountingLink::TotalSent() {
    return sent;
}
uint64_t CountingLink::TotalReceived() {
    return received;
}
// Closed links plus the live one: 5000 and 1200 give 6200, so the total carries on across a
// reconnect.
uint64_t CountingLink::WireSent() {
    return wireSentBefore + (currentWire ? currentWire->WireBytesSent() : 0);
}
uint64_t CountingLink::WireReceived() {
    return wireReceivedBefore + (currentWire ? currentWire->WireBytesReceived() : 0);
}

void StartTelemetry() {
    // Static, because the service is given its address and goes on using it after this function
    // returns.
    static Observer observer;
    NetworkService::AddCallbackTarget(&observer);
    SceneManager::sceneLoaded().Add([](Scene& scene, LoadSceneMode mode) {
        EventLog::Write("scene", {{"name", scene.name()}, {"additive", mode == LoadSceneMode::Additive}});
    });
    EventLog::AddObserver(OnEvent);
}

} // namespace tumblix::client
