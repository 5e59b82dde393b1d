/*
 * Moves datagrams in groups, so that many cost one system call. SendBatch copies datagrams in
 * through Add until Send passes them on and empties it; ReadAhead fetches up to kSlots at once and
 * hands them out one per Next.
 */
#include "net/enet/Datagrams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tumblix {

size_t SendBatch::Add(const sockaddr_in& to, const iovec* pieces, size_t count) {
    // An offset, not a pointer: bytes_ may move as it grows.
    const size_t start = bytes_.size();
    for (size_t i = 0; i < count; ++i) {
        const auto* p = static_cast<const uint8_t*>(pieces[i].iov_base);
        bytes_.insert(bytes_.end(), p, p + pieces[i].iov_len);
    }
    datagrams_.push_back({to, start, bytes_.size() - start});
    return bytes_.size() - start;
}

size_t SendBatch::Send() {
    // The pieces point into bytes_, which is complete only now.
    pieces_.resize(datagrams_.size());
    headers_.resize(datagrams_.size());
    for (size_t i = 0; i < datagrams_.size(); ++i) {
        Datagram& d = datagrams_[i];
        pieces_[i] = {bytes_.data() + d.offset, d.length};
        headers_[i] = {};
        headers_[i].msg_hdr.msg_name = &d.to;
        headers_[i].msg_hdr.msg_namelen = sizeof d.to;
        headers_[i].msg_hdr.msg_iov = &pieces_[i];
        headers_[i].msg_hdr.msg_iovlen = 1;
    }
    size_t refused = 0;
    // If 5 of 8 go out, the next call starts at the sixth. Should that one fail, it is counted and
    // skipped, so the rest still get their turn.
    for (size_t at = 0; at < headers_.size();) {
        const auto n = static_cast<unsigned>(std::min(kPerCall, headers_.size() - at));
        const int sent = sendmmsg(socket_, headers_.data() + at, n, MSG_NOSIGNAL);
        if (sent > 0) {
            at += static_cast<size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else {
            ++refused; // the first of the rest could not go
            ++at;
        }
    }
    datagrams_.clear();
    bytes_.clear();
    return refused;
}

ReadAhead::ReadAhead(int socket, size_t maxDatagram)
    : socket_(socket), maxDatagram_(maxDatagram), bytes_(new uint8_t[kSlots * maxDatagram]) {}

int ReadAhead::Next(sockaddr_in& from, void* into, size_t capacity) {
    if (next_ == taken_) {
        next_ = taken_ = 0;
        // Set up anew each time, because recvmmsg overwrites the name lengths and flags.
        for (size_t i = 0; i < kSlots; ++i) {
            pieces_[i] = {bytes_.get() + i * maxDatagram_, maxDatagram_};
            headers_[i] = {};
            headers_[i].msg_hdr.msg_name = &from_[i];
            headers_[i].msg_hdr.msg_namelen = sizeof from_[i];
            headers_[i].msg_hdr.msg_iov = &pieces_[i];
            headers_[i].msg_hdr.msg_iovlen = 1;
        }
        int got;
        do {
            got = recvmmsg(socket_, headers_, kSlots, MSG_DONTWAIT, nullptr);
        } while (got < 0 && errno == EINTR);
        // Nothing waiting gives 0, a real error -1.
        if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        taken_ = static_cast<size_t>(got);
        if (taken_ == 0) return 0;
    }
    // Advanced before the check below, so a truncated datagram is dropped and the next call moves
    // on.
    const size_t i = next_++;
    if (headers_[i].msg_hdr.msg_flags & MSG_TRUNC) return -1;
    from = from_[i];
    // A datagram longer than the caller's space is cut to fit.
    const size_t length = std::min<size_t>(headers_[i].msg_len, capacity);
    std::memcpy(into, pieces_[i].iov_base, length);
    return static_cast<int>(length);
}

} // namespace tumblix
