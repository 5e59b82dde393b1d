#include "Telemetry.h"

#include "engine/core/EventLog.h"
#include "engine/core/Scene.h"
#include "net/service/NetworkCallbacks.h"
#include "net/service/NetworkService.h"

#include <chrono>
#include <cmath>

namespace tumblix::client {
namespace {

// Payload bytes of the messages, as the game sends and receives them (transport headers not included).
uint64_t sent = 0, received = 0;
uint64_t wireSentBefore = 0, wireReceivedBefore = 0; // of links already closed
const EnetClientLink* currentWire = nullptr;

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

struct ShowWindow {
    bool open = false;
    double since = 0;
    uint64_t sent = 0, received = 0, wireSent = 0, wireReceived = 0;
};

ShowWindow window;

void OnEvent(const std::string& event) {
    if (event == "show") {
        window = {true,
                  Now(),
                  CountingLink::TotalSent(),
                  CountingLink::TotalReceived(),
                  CountingLink::WireSent(),
                  CountingLink::WireReceived()};
    } else if (event == "verdict" && window.open) {
        window.open = false;
        const double seconds = std::max(Now() - window.since, 1e-3);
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

CountingLink::CountingLink(std::unique_ptr<ClientLink> inner, const EnetClientLink* wire)
    : inner_(std::move(inner)), wire_(wire) {
    if (wire_) currentWire = wire_;
}

CountingLink::~CountingLink() {
    if (wire_) {
        wireSentBefore += wire_->WireBytesSent();
        wireReceivedBefore += wire_->WireBytesReceived();
    }
    if (currentWire == wire_) currentWire = nullptr;
}

void CountingLink::Send(Channel channel, std::span<const uint8_t> bytes) {
    sent += bytes.size();
    inner_->Send(channel, bytes);
}

bool CountingLink::Receive(Packet& out) {
    if (!inner_->Receive(out)) return false;
    received += out.bytes.size();
    return true;
}

uint64_t CountingLink::TotalSent() {
    return sent;
}
uint64_t CountingLink::TotalReceived() {
    return received;
}
uint64_t CountingLink::WireSent() {
    return wireSentBefore + (currentWire ? currentWire->WireBytesSent() : 0);
}
uint64_t CountingLink::WireReceived() {
    return wireReceivedBefore + (currentWire ? currentWire->WireBytesReceived() : 0);
}

void StartTelemetry() {
    static Observer observer;
    NetworkService::AddCallbackTarget(&observer);
    SceneManager::sceneLoaded().Add([](Scene& scene, LoadSceneMode mode) {
        EventLog::Write("scene", {{"name", scene.name()}, {"additive", mode == LoadSceneMode::Additive}});
    });
    EventLog::AddObserver(OnEvent);
}

} // namespace tumblix::client
