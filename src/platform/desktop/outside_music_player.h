// Control of a music player outside the game process. The desktop has no player that the game can
// drive here, so the player never runs: every request answers as when the player is not running
// (nothing happens, 0 or false), and the game plays its own music through its sound system.
#pragma once

#include "ground/types.h"

// Whether the player preference "use-itunes" chose the outside player; read once, on first call.
bool UsingITunes();

namespace iTunesPlayer {

int32 Init();
int32 Exit();
// Starts the playlist; nothing plays, and IsPlaying stays false.
void PlayPlaylist(const char* name, bool shuffle, bool repeat);
void Stop();
bool IsPlaying();
// The player offers no playlists: always false, `name` untouched.
bool PickPlaylist(const char* prompt, char* name, uint32 size);

} // namespace iTunesPlayer

// The auxiliary player: requests return 0 and do nothing while it is not running, which is always.
// Init cannot find the player to launch, so it answers the file-not-found code, and the game goes on
// without that music.
inline constexpr int32 kVAvududPlayerNotFound = -43;
int32 VAvududInit();
int32 VAvududExit();
int32 VAvududOpen(const char* path);
int32 VAvududClose();
int32 VAvududPlay(bool flag);
int32 VAvududStop();
int32 VAvududSetVolume(float volume);
bool VAvududIsPlaying();
