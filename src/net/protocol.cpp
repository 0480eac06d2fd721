#include "net/protocol.h"

void ReceiveMessages() {}
void SendMessages() {}
void SendChat() {}
void SendDisconnect() {}
void BeginSnapshot() {}
void ReadMapGrid() {}
