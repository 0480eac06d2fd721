#include "input/control.h"

uint8_t KeyHold[256];
uint8_t MoveCode;

void SampleKeys() {}
void LocalControl() {}
void HandleGameKeys() {}
void MoveLocalPlayer() {}
void CycleSpyView() {}
void MouseTurn() {}
