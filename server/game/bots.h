// The computer players. They see the match through TMatchView and act through TPlayerInput
// (view.h) only, so that they cannot do what a client cannot.
#pragma once

#include <string>

#include "game/view.h"

// One skill level (--bot-skill), 1 the weakest, 5 the strongest.
struct TBotSkill {
  const char* MeantFor;    // who should play against it
  int ReactionTicks;       // from the first sight of an enemy to the first shot, at least
  double AimError;         // degrees either way at point blank,
  double AimErrorPerCell;  // and this much more per cell of distance
  int FireRange;           // cells within which it opens fire; 0: anywhere in sight
  int TurnRate;            // degrees per tick while it tracks an enemy
  int BurstTicks;          // length of a burst of fire, at least
  int PauseTicks;          // and of the pause after it, at least
  int Chase;               // percent: how readily it goes after an enemy it lost or heard
};
extern const TBotSkill BotSkills[6];  // 1..5, entry 0 unused
constexpr int DefaultBotSkill = 2;    // meant for a newcomer

// The table for the --help text, and as the README's Markdown and the help page's HTML.
std::string BotSkillHelp();
std::string BotSkillMarkdown();
std::string BotSkillHtml();

// Forgets every bot's plans: on a new map the paths and enemies of the old one are void.
void BotsReset();
// One decision of the bot in view.Self.
TPlayerInput BotThink(const TMatchView& view);
