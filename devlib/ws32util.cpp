/*
 * Runs 16 numbered socket slots, each a loopback TCP or UDP endpoint that is written through a
 * buffer and read one byte at a time. The order of calls is init, configure, open, then send and
 * read; open refuses a slot that was never configured. No thread works in the background, so a
 * waiting TCP client is accepted inside the send and read calls. The exported functions take the
 * one lock, and the helpers above them rely on it being held. Failures become messages for the
 * log, the console and two short histories.
 */
#include "devlib/ws32util.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "devlib/osutil.h"
#include "devlib/timeutil.h"
#include "devlib/ws32util_errors.h"

namespace {

constexpr int kSlots = 16;
constexpr int kBufferSize = 5120;
constexpr size_t kRingSize = 10;
constexpr size_t kMessageMax = 499;

// State of one connection. A socket or peer of -1 means none is open, and the unread input is the
// part of receiveBuffer from receivePosition up to receiveCount, so equal values mean empty.
struct Slot {
    bool configured = false;
    int protocol = 1;  // 1 TCP, 2 UDP
    bool server = false;
    int mode = 1;
    int port = 0;
    int socket = -1;  // the listening (TCP) or bound (UDP) socket
    int peer = -1;    // the accepted TCP connection
    sockaddr_in peerAddress{};
    bool havePeer = false;
    unsigned char sendBuffer[kBufferSize];
    int sendCount = 0;
    unsigned char receiveBuffer[kBufferSize];
    int receiveCount = 0;
    int receivePosition = 0;
    std::deque<std::string> messages;
};

std::mutex g_mutex;  // the module is small and rarely used: one lock for all of it
bool g_initialised = false;
// One entry more than kSlots, so that a slot number is its own index; usable() never hands out
// entry 0.
std::array<Slot, kSlots + 1> g_slots;  // numbered 1..16
std::deque<std::string> g_messages;
int g_lastErrno = 0;

// Keeps the newest kRingSize texts: the eleventh pushes out the first. Longer texts are cut to
// kMessageMax characters.
void remember(std::deque<std::string>& ring, const std::string& text) {
    if (ring.size() == kRingSize) ring.pop_front();
    ring.push_back(text.substr(0, kMessageMax));
}

// An error text must end in a newline because the WSOCK_ERR line below prints it without adding
// one. A null slot puts the message in the module's history only.
void message(Slot* slot, std::string text, bool error) {
    if (error && (text.empty() || text.back() != '\n')) text += '\n';
    remember(g_messages, text);
    if (slot) remember(slot->messages, text);
    osutilLog(text.c_str());
    // Every message reaches the console as it is; an error a second time, marked.
    std::printf("%s\n", text.c_str());
    if (error) std::printf("WSOCK_ERR: %s", text.c_str());
}

// Formats an error whose "(%s)" is the text of errno.
void socketError(Slot* slot, const char* format) {
    // errno is saved before anything else runs, since the formatting and logging below may change
    // it.
    g_lastErrno = errno;
    char text[600];
    std::snprintf(text, sizeof text, format, ws32utilTextForErrno(g_lastErrno));
    message(slot, text, true);
}

// The gate for slot numbers: null before ws32utilInit and for numbers outside 1..16. It doesn't
// check that the slot is configured or open.
Slot* usable(int slot) {
    if (!g_initialised || slot < 1 || slot > kSlots) return nullptr;
    return &g_slots[slot];
}

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Closes both sockets and empties both buffers but keeps protocol, role, mode and port, so a
// closed slot can be opened again without configuring it anew.
void clearSlot(Slot& s) {
    closeFd(s.peer);
    closeFd(s.socket);
    s.havePeer = false;
    s.sendCount = 0;
    s.receiveCount = s.receivePosition = 0;
}

std::string addressText(const sockaddr_in& a) {
    char buf[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
    return buf;
}

void logAccepted(Slot& s) {
    char text[200];
    std::snprintf(text, sizeof text, "Accepted connection from %s, port %d, time %.4f",
                  addressText(s.peerAddress).c_str(), ntohs(s.peerAddress.sin_port), timeutilNow());
    message(&s, text, false);
}

// A TCP server takes a waiting client when it has none.
void acceptPeer(Slot& s) {
    // Only one client is served at a time. While peer is open, further clients wait in the listen
    // queue until connectionLost or clearSlot closes it.
    if (s.protocol != 1 || !s.server || s.peer >= 0 || s.socket < 0) return;
    socklen_t len = sizeof s.peerAddress;
    int fd =
        accept4(s.socket, reinterpret_cast<sockaddr*>(&s.peerAddress), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    int on = 1;
    // Small writes go out at once instead of waiting for earlier data to be acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    s.peer = fd;
    s.havePeer = true;
    logAccepted(s);
}

// The descriptor that carries data. For a TCP server that is the accepted client, so the result is
// -1 until one has connected.
int dataSocket(const Slot& s) {
    return s.protocol == 1 && s.server ? s.peer : s.socket;
}

// The far end went away: a server waits for the next client, anyone else closes the slot.
int connectionLost(Slot& s, bool reading) {
    if (s.server) {
        char text[100];
        if (reading)
            std::snprintf(text, sizeof text, "Client closed connection, time %.4f", timeutilNow());
        else
            std::snprintf(text, sizeof text, "Client closed connection");
        message(&s, text, false);
        closeFd(s.peer);
        s.havePeer = false;
        s.receiveCount = s.receivePosition = 0;
        return 0;
    }
    clearSlot(s);
    message(&s, "Server closed connection", false);
    return 0;
}

// Errors that mean the connection is gone, as opposed to a failure to report through socketError.
bool lostConnection(int err) {
    return err == EPIPE || err == ECONNRESET || err == ENOTCONN || err == ECONNABORTED;
}

// Sends everything or reports why not; a would-block send is not an error.
int sendRaw(Slot& s, const unsigned char* data, int length) {
    if (length <= 0) return 1;
    ssize_t sent;
    if (s.mode == 2 && s.server) {
        sent = sendto(s.socket, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                      reinterpret_cast<const sockaddr*>(&s.peerAddress), sizeof s.peerAddress);
    } else {
        int fd = dataSocket(s);
        if (fd < 0) return 1;  // no client yet: nothing to send to
        // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE, which lostConnection
        // recognises, instead of raising SIGPIPE, which ends the process by default.
        sent = send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    }
    if (sent >= 0 || errno == EAGAIN || errno == EWOULDBLOCK) return 1;
    if (lostConnection(errno)) {
        g_lastErrno = errno;
        return connectionLost(s, false);
    }
    socketError(&s, "send() failed (%s)");
    return 0;
}

}  // namespace

int ws32utilInit() {
    std::lock_guard lock(g_mutex);
    g_initialised = true;
    return 1;
}

int ws32utilConfigure(int slot, int protocol, int serverRole) {
    std::lock_guard lock(g_mutex);
    Slot* s = usable(slot);
    if (!s || (protocol != 1 && protocol != 2)) return 0;
    s->configured = true;
    s->protocol = protocol;
    s->server = serverRole != 0;
    return 1;
}

int ws32utilOpenServer(int slot, int mode, int port) {
    std::lock_guard lock(g_mutex);
    Slot* s = usable(slot);
    if (!s || !s->configured) return 0;
    // Reopening a slot first closes what it held, so its old socket doesn't keep the port busy.
    clearSlot(*s);
    s->mode = mode;
    s->port = port;
    bool tcp = s->protocol == 1;
    // Reports before clearing, because closing the sockets could overwrite the errno that the
    // message needs.
    auto fail = [&](const char* format) {
        socketError(s, format);
        clearSlot(*s);
        return 0;
    };
    s->socket = socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (s->socket < 0) return fail("Error opening socket (%s)");
    int on = 1;
    // Has to come before bind. It lets the port be bound again while old connections on it are
    // still in TIME_WAIT.
    if (setsockopt(s->socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return fail("Error setting socket options (%s)");
    // Loopback only: nothing outside this machine reaches the bench through it.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s->socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fail("Error binding socket (%s)");
    if (tcp && listen(s->socket, 5) != 0) return fail("Error listening to socket (%s)");
    // Without O_NONBLOCK, accept4 in acceptPeer would wait for a client while holding the module's
    // lock, stalling every other call.
    int flags = fcntl(s->socket, F_GETFL);
    if (flags < 0 || fcntl(s->socket, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail("ioctlsocket failed (%s)");
    if (mode == 1 && tcp) {
        linger off{0, 0};
        if (setsockopt(s->socket, SOL_SOCKET, SO_LINGER, &off, sizeof off) != 0)
            return fail("setsockopt failed (SO_LINGER) (%s)");
        if (setsockopt(s->socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
            return fail("setsockopt failed (TCP_NODELAY) (%s)");
    }
    char text[100];
    std::snprintf(text, sizeof text, "Listening on port %d, protocol %s", port, tcp ? "TCP" : "UDP");
    message(s, text, false);
    return 1;
}

int ws32utilSend(int slot, const void* data, int length, int flush) {
    std::lock_guard lock(g_mutex);
    Slot* s = usable(slot);
    if (!s || s->socket < 0 || length < 0 || (length > 0 && !data)) return 0;
    auto* bytes = static_cast<const unsigned char*>(data);
    // Datagrams bypass the send buffer and flush has no effect here, so each call keeps its own
    // datagram boundary.
    if (s->mode == 2 && s->server) return s->havePeer ? sendRaw(*s, bytes, length) : 1;
    acceptPeer(*s);
    // With 5000 bytes pending, 200 more make 5200 and don't fit in 5120: the 5000 go out first,
    // then the 200 directly, which keeps the order even without flush. An exact 5120 still fits
    // and is only buffered.
    if (s->sendCount + length > kBufferSize) {
        int pending = s->sendCount;
        s->sendCount = 0;
        if (!sendRaw(*s, s->sendBuffer, pending)) return 0;
        return sendRaw(*s, bytes, length);
    }
    std::memcpy(s->sendBuffer + s->sendCount, bytes, static_cast<size_t>(length));
    s->sendCount += length;
    if (!flush) return 1;
    int pending = s->sendCount;
    s->sendCount = 0;
    return sendRaw(*s, s->sendBuffer, pending);
}

int ws32utilReadByte(int slot, unsigned char* byte, int* got) {
    // Cleared before the first check, so the early returns also leave got at 0.
    if (got) *got = 0;
    std::lock_guard lock(g_mutex);
    Slot* s = usable(slot);
    if (!s || s->socket < 0) return -1;
    // The socket is read only when the buffer is used up. If 3 bytes arrive together, this call
    // fetches them all and returns the first, the next two calls take theirs from the buffer, and
    // the fourth asks the socket again.
    if (s->receivePosition >= s->receiveCount) {
        s->receiveCount = s->receivePosition = 0;
        ssize_t n;
        if (s->protocol == 2) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            n = recvfrom(s->socket, s->receiveBuffer, kBufferSize, MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&from), &len);
            if (n >= 0 && s->server) {
                // UDP has no connection, so the latest sender becomes the peer that mode 2 replies
                // go to. A change of address or port alone counts as a new peer and is logged.
                bool newPeer = !s->havePeer || from.sin_port != s->peerAddress.sin_port ||
                               from.sin_addr.s_addr != s->peerAddress.sin_addr.s_addr;
                s->peerAddress = from;
                s->havePeer = true;
                if (newPeer && s->mode == 2) logAccepted(*s);
            }
        } else {
            acceptPeer(*s);
            int fd = dataSocket(*s);
            if (fd < 0) return 1;
            n = recv(fd, s->receiveBuffer, kBufferSize, MSG_DONTWAIT);
            // Zero bytes mean an orderly close on TCP only; on UDP they are an empty datagram,
            // which falls through and ends as 1 with got 0.
            if (n == 0) return connectionLost(*s, true);
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 1;
            if (s->protocol == 1 && lostConnection(errno)) {
                g_lastErrno = errno;
                return connectionLost(*s, true);
            }
            char format[64];
            // The time is filled in here, while %%s becomes the %s that socketError replaces with
            // the errno text.
            std::snprintf(format, sizeof format, "recv() failed at %.4f (%%s)", timeutilNow());
            socketError(s, format);
            return 1;
        }
        s->receiveCount = static_cast<int>(n);
    }
    if (s->receivePosition < s->receiveCount) {
        if (byte) *byte = s->receiveBuffer[s->receivePosition];
        ++s->receivePosition;
        if (got) *got = 1;
    }
    return 1;
}

// Takes a socket descriptor, not a slot number, and leaves the slots' state as it is.
int ws32utilCloseSocket(int socket) {
    std::lock_guard lock(g_mutex);
    if (close(socket) == 0) return 1;
    socketError(nullptr, "ws32utilCloseSocket() failed (%s)");
    return 0;
}

int ws32utilClose(int slot) {
    std::lock_guard lock(g_mutex);
    Slot* s = usable(slot);
    if (!s) return 0;
    clearSlot(*s);
    return 1;
}

const char* ws32utilErrorText() {
    std::lock_guard lock(g_mutex);
    // The text is a string literal, so the pointer stays valid after the lock is released.
    return ws32utilTextForErrno(g_lastErrno);
}

void ws32utilResetForTests() {
    std::lock_guard lock(g_mutex);
    for (Slot& s : g_slots) {
        // Must run before the assignment below, which would set the descriptors to -1 without
        // closing them.
        clearSlot(s);
        s = Slot{};
    }
    g_messages.clear();
    g_lastErrno = 0;
    g_initialised = false;
}
