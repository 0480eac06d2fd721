// The client's single non-blocking UDP socket.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

extern uint16_t LocalPort;  // first port tried, then the bound one
extern int Sock;            // -1 while closed
// The sender of the last datagram received.
extern sockaddr_in PeerAddr;

// Opens and binds the socket, probing upward from LocalPort; logs the outcome.
bool UdpInit();
void UdpClose();
// Sends Packet[1 .. PacketPos-1] as one datagram to the dotted IPv4 host and port.
void SendPacket(const std::string& host, uint16_t port);
// PacketReset, then at most one datagram into Packet[1..]: its length, 0 for an empty one,
// -1 when none is waiting, the call failed, or the datagram did not fit the buffer.
int ReceivePacket();
// Dotted text of the last sender's address, and its port (host order).
std::string PeerIpText();
uint16_t PeerPort();
