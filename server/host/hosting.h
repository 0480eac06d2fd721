// The host, the room above the wire: the options and the settings file (settings.h,
// config.h), the recording format (record.h), and, declared here, recordings and their
// replay, the status answers, the console and what it does (chat from the server, kicks).
// It may include every room below it; nothing below includes it. The tick driver
// (server.cpp) calls the hooks below at fixed places, and answers the lower rooms' questions
// from them; the match knows nothing of them.
#pragma once

#include <netinet/in.h>

#include <string>
#include <vector>

#include "status/query.h"
#include "host/record.h"

// Forgets everything of a previous run: recording, replay, kicks, query counts (ServerInit).
void HostingReset();

// --- The snapshot and the map message (recorder.cpp) -----------------------------------

// The players and pickups of this tick's snapshots in the live match, built once per tick
// and sent to every client as it is (a replay builds its own from the recording).
const TFrame& SnapshotFrame();
// The roster of a map message for the client in slot: every slot in the game (during a
// replay, the recorded players too) and, in a free slot, the name "Server" that the
// console's chat lines are said under.
std::vector<TRosterEntry> MapRoster(int forSlot);

// --- Recording (recorder.cpp) ------------------------------------------------------------

// Records every map from the next one on into a file in dir (created when missing); false
// with the reason when dir cannot be made.
bool RecorderStart(const std::string& dir, std::string& error);
// Closes the file being written.
void RecorderStop();
// After every start of a map (the first, a win's next map, the console's map command):
// the recording of the old map ends and one of the new map begins.
void OnMapStarted();
// Every event broadcast, for the recording; a player who takes a slot also ends the
// "Server" name that clients held for it.
void OnBroadcast(const std::string& event);
// Once per tick, after the snapshots went out.
void RecordTick(const TFrame& frame);
// The path of the file being written, "" when none.
std::string RecordingPath();
// Ticks since the map in play began.
uint32_t MapTicks();

// A chat line from the server, "Server: text" on every client; returns how many clients
// could not be given it (every slot taken, so there is none to say it from).
int SayFromServer(const std::string& text);

// --- Replay (replay.cpp) -----------------------------------------------------------------

// Loads the recording and sets the server up to play it instead of a match; false with
// the reason in error.
bool ReplayLoad(const std::string& path, std::string& error);
bool Replaying();
void ReplayStop();
// A slot the recording never uses and no watcher holds, or 0.
int ReplayFreeSlot();
bool ReplayUsesSlot(int slot);
// The replay's step of a tick, in place of the match: it moves on through the recording
// while somebody watches who holds the map, and sends what the recording holds.
void ReplayTick();
// The recorded players of the current tick, with their names (for status and query).
std::vector<TStatusPlayer> ReplayPlayers();
// Console controls; each returns its one-line answer.
std::string ReplayPause();
std::string ReplaySeek(double seconds);
std::string ReplaySpeed(double factor);
std::string ReplayPosition();  // "0:42 of 10:00, speed 1"

// --- Status query (status.cpp) -----------------------------------------------------------

TStatus CurrentStatus();
void StatusReset();
// Answers the query in Packet[1..len] from peer within the rate limits; nowMs is the
// server's clock.
void AnswerStatusQuery(int len, const sockaddr_in& peer, uint64_t nowMs);

// --- Console (console.cpp) -----------------------------------------------------------------

// Runs one command line; returns the answer (one or a few lines, each ending in '\n') and
// sets quit for "quit".
std::string ConsoleCommand(const std::string& line, bool& quit);
// Feeds bytes read from standard input; complete lines are run and answered on standard
// output. Returns true when a quit was asked for.
bool ConsoleFeed(const std::string& bytes);
// A kicked client's address, refused for 60 seconds.
bool RefusedAddress(const sockaddr_in& peer);
