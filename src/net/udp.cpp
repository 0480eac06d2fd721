#include "net/udp.h"

uint16_t LocalPort = 35500;
int Sock = -1;

bool UdpInit() { return false; }
void UdpClose() {}
void SendPacket(const std::string&, uint16_t) {}
int ReceivePacket() { return -1; }
std::string PeerIpText() { return {}; }
uint16_t PeerPort() { return 0; }
