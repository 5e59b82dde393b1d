#pragma once
// Many datagrams per system call on one UDP socket: a server sends a tick's worth with sendmmsg and reads
// what waits with recvmmsg, where one sendmsg or recvmsg per datagram cost a system call each.

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tumblix {

class SendBatch {
public:
    static constexpr size_t kPerCall = 1024; // the kernel's limit per sendmmsg

    explicit SendBatch(int socket) : socket_(socket) {}
    int socket() const { return socket_; }
    size_t size() const { return datagrams_.size(); }

    // Copies one datagram, made of `count` pieces, to go to `to`; returns its length.
    size_t Add(const sockaddr_in& to, const iovec* pieces, size_t count);
    // Sends everything added, in order, and empties the batch. A datagram the socket refuses is lost, as a
    // refused sendmsg would lose it, and the rest still go; returns how many were refused.
    size_t Send();

private:
    struct Datagram {
        sockaddr_in to;
        size_t offset, length;
    };
    int socket_;
    std::vector<Datagram> datagrams_;
    std::vector<uint8_t> bytes_;
    std::vector<iovec> pieces_;
    std::vector<mmsghdr> headers_;
};

class ReadAhead {
public:
    static constexpr size_t kSlots = 64; // datagrams taken per recvmmsg

    // Datagrams larger than maxDatagram are cut by the kernel and reported as failed reads.
    ReadAhead(int socket, size_t maxDatagram);
    int socket() const { return socket_; }
    // Whether datagrams already taken from the socket wait here.
    bool Pending() const { return next_ < taken_; }

    // The next datagram, oldest first, copied into `into`: its length (cut to `capacity`); 0 if none waits;
    // -1 if the socket failed or the datagram was cut (that datagram is gone, the next read goes on).
    int Next(sockaddr_in& from, void* into, size_t capacity);

private:
    int socket_;
    size_t maxDatagram_;
    std::unique_ptr<uint8_t[]> bytes_; // kSlots buffers of maxDatagram_
    iovec pieces_[kSlots];
    sockaddr_in from_[kSlots];
    mmsghdr headers_[kSlots];
    size_t taken_ = 0, next_ = 0;
};

} // namespace tumblix
