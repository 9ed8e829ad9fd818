#pragma once
// A small socket server with 16 connection slots (1..16), over which a transfer could run in
// place of a serial port. The system never starts it: until ws32utilInit, every call fails at
// its first check. A started server listens on the loopback address only.
//
// Every message goes to the library log and, as "%s\n", to standard output; error messages are
// also printed after "WSOCK_ERR: ". Texts in "(%s)" are ws32utilErrorText.

// Starts the module (the system never does). Returns 1.
int ws32utilInit();

// Sets up slot for a later ws32utilOpenServer: protocol 1 TCP stream or 2 UDP datagram, server
// role on or off. 1, or 0 for a bad slot or protocol or an unstarted module.
int ws32utilConfigure(int slot, int protocol, int serverRole);

// Opens, binds to 127.0.0.1:port and (TCP) listens; mode 2 sends datagrams to the last peer.
// Fails with "Error opening socket (%s)", "Error setting socket options (%s)", "Error binding
// socket (%s)", "Error listening to socket (%s)", "ioctlsocket failed (%s)", "setsockopt failed
// (SO_LINGER) (%s)" or "setsockopt failed (TCP_NODELAY) (%s)". Logs "Listening on port %d,
// protocol %s". 1/0.
int ws32utilOpenServer(int slot, int mode, int port);

// Buffers data in the slot's 5120-byte send buffer, sending it with flush set (or when it would
// overflow); in mode 2 sends one datagram to the last peer (nothing before a peer has spoken).
// A send that would block is not an error. 1/0.
int ws32utilSend(int slot, const void* data, int length, int flush);

// Takes one received byte without waiting: 1 (got = 1 with a byte, 0 without), 0 when the peer
// closed, -1 when the module or slot is not usable.
int ws32utilReadByte(int slot, unsigned char* byte, int* got);

// Closes a socket: 1, or 0 with "ws32utilCloseSocket() failed (%s)".
int ws32utilCloseSocket(int socket);

// Closes the slot's sockets and clears its state. 1/0.
int ws32utilClose(int slot);

// Text of the last socket error, in the module's fixed wording ("Unknown error" for others).
const char* ws32utilErrorText();

// Closes every slot and makes the module unstarted again (tests).
void ws32utilResetForTests();
