// The server's one UDP socket and the sending of every datagram, the bottom of the wire:
// the messages (wire.cpp) and the batches and map messages (delivery.cpp) go out here.
#pragma once

#include <netinet/in.h>

#include <cstdint>

extern int ServerSocket;
// Sees every datagram the server sends, in order, before it goes to the socket (tests and
// the fuzz target; the server works without a socket then).
extern void (*ServerSendHook)(const sockaddr_in& to, const uint8_t* data, int len);

// Opens the non-blocking socket on config.Port on all interfaces (0: the system picks);
// returns the bound port, or 0 on failure.
uint16_t ServerOpen();
void ServerClose();
// Sends len bytes to peer: to the hook, then to the socket while it is open.
void SendBytes(const sockaddr_in& peer, const uint8_t* data, int len);
// Sends Packet[1 .. PacketPos-1] to peer.
void SendToPeer(const sockaddr_in& peer);
