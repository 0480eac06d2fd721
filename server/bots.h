// The computer players. They see the match through TMatchView and act through TPlayerInput
// (view.h) only, so that they cannot do what a client cannot.
#pragma once

#include "view.h"

// Forgets every bot's plans: on a new map the paths and enemies of the old one are void.
void BotsReset();
// One decision of the bot in view.Self.
TPlayerInput BotThink(const TMatchView& view);
