// Records that models keep of what the game asked of them (tests and diagnostics read them) stay bounded
// in a long run: once a record holds twice `keep` entries, the oldest ones go.
#pragma once

#include <cstddef>
#include <vector>

namespace tumblix {

inline constexpr std::size_t kRecentLogKeep = 1024;

template <class T> void AppendRecent(std::vector<T>& log, T entry, std::size_t keep = kRecentLogKeep) {
    if (log.size() >= 2 * keep)
        log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() - keep));
    log.push_back(std::move(entry));
}

} // namespace tumblix
