/*
 * Turns a system error number into a fixed sentence by searching a constant table from the top.
 * ws32util.cpp puts the result in place of the "(%s)" in its messages and returns it as the last
 * error's text. There is no state, so calls need no order or lock.
 */
#include "devlib/ws32util_errors.h"

#include <errno.h>

namespace {

// One table row. The text has no newline or error number, because it is placed inside a longer
// message.
struct ErrorText {
    int err;
    const char* text;
};

// The wording technicians know from the original socket library, keyed by the matching errno.
constexpr ErrorText kTexts[] = {
    {EINTR, "The ( blocking ) call was interrupted"},
    {EBADF, "Bad file number"},
    {EACCES, "Requested broadcast address, but the appropriate flag was not set"},
    {EFAULT, "Bad address"},
    {EINVAL, "The Winsock version specified by the application is not supported"},
    {EMFILE, "Too many open files"},
    {EWOULDBLOCK, "Socket marked as non-blocking"},
    {EINPROGRESS, "Blocking call in progress"},
    {EALREADY, "The asynchronous routine being canceled has already completed"},
    {ENOTSOCK, "The descriptor is not a socket"},
    {EDESTADDRREQ, "A destination address is required"},
    {EMSGSIZE, "The socket is of UDP type, and the datagram to large"},
    {EPROTOTYPE, "Protocol is of wrong type for this socket"},
    {ENOPROTOOPT, "Protocol option not supported for this socket type"},
    {EPROTONOSUPPORT, "Protocol is not supported"},
    {ESOCKTNOSUPPORT, "Socket type not supported by this address family"},
    {EOPNOTSUPP, "Option not supported"},
    {EAFNOSUPPORT, "Addresses in the specified family can't be used with this socket"},
    {EADDRINUSE, "The specified address is already in use"},
    {EADDRNOTAVAIL, "The specified address is not available from the local computer"},
    {ENETDOWN, "Network subsystem is down"},
    {ENETUNREACH, "The network can't be reached from this host at this time"},
    {ENETRESET, "Connection has been dropped"},
    {ECONNABORTED, "Connection was aborted due to timeout or other failure"},
    {ECONNRESET, "Connection was reset by the remote side"},
    {ENOBUFS, "Buffer space is insufficient or unavailable"},
    {EISCONN, "The socket is already connected"},
    {ENOTCONN, "The socket is not connected ( TCP only )"},
    {ESHUTDOWN, "The socket has been shut down; it is not possible to send"},
    {ETIMEDOUT, "Command timed out"},
    {ECONNREFUSED, "The attempt to connect was rejected"},
    {EHOSTUNREACH, "Host is unreachable"},
};

}  // namespace

// The first matching row wins, so a second row for the same number would have no effect. Numbers
// without a row, 0 among them, give "Unknown error": after a send that failed with EPIPE,
// ws32utilErrorText returns just that. The result is never null and can go straight to a %s.
const char* ws32utilTextForErrno(int err) {
    for (const auto& t : kTexts)
        if (t.err == err) return t.text;
    return "Unknown error";
}
