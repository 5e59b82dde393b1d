// A client's end of a connection to the server: ENet for real play, the in-process hub for tests.
#pragma once

#include "net/Protocol.h"

#include <span>

namespace tumblix {

struct Packet {
    Channel channel = Channel::Reliable;
    Bytes bytes;
};

enum class LinkState { Connecting, Connected, Closed };

class ClientLink {
public:
    virtual ~ClientLink() = default;
    virtual void Send(Channel channel, std::span<const uint8_t> bytes) = 0;
    virtual void Service() {} // lets the transport move packets; called before draining
    virtual bool Receive(Packet& out) = 0;
    virtual LinkState State() const = 0;
    // Delivers what was sent so far, then closes.
    virtual void Close() = 0;
};

} // namespace tumblix
