/*
 * Keeps a mutex-guarded map from resolved terminal paths to their peers, shared by all threads of
 * the process.
 */
#include "platform/linepeer.h"

#include <limits.h>
#include <stdlib.h>

#include <map>
#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
std::map<std::string, std::shared_ptr<LinePeer>> g_peers;

// A symlink in VT_COMDIR and the terminal it names must find the same peer.
std::string canonical(const std::string& path) {
    char buf[PATH_MAX];
    // A path that does not resolve is used as given, so it matches only the same spelling.
    if (realpath(path.c_str(), buf)) return buf;
    return path;
}

}  // namespace

void registerLinePeer(const std::string& path, std::shared_ptr<LinePeer> peer) {
    std::lock_guard lock(g_mutex);
    g_peers[canonical(path)] = std::move(peer);
}

void unregisterLinePeer(const std::string& path) {
    std::lock_guard lock(g_mutex);
    g_peers.erase(canonical(path));
}

std::shared_ptr<LinePeer> findLinePeer(const std::string& path) {
    std::string key = canonical(path);
    std::lock_guard lock(g_mutex);
    auto it = g_peers.find(key);
    // The returned copy shares ownership, so the peer stays alive if it is unregistered meanwhile.
    return it == g_peers.end() ? nullptr : it->second;
}

void resetLinePeers() {
    std::lock_guard lock(g_mutex);
    g_peers.clear();
}

}  // namespace platform
