#include "platform/desktop/outside_music_player.h"

#include "os/preferences_store.h"

bool UsingITunes() {
    static const bool using_ = MacPreferences::GetBoolean("use-itunes", false);
    return using_;
}

namespace iTunesPlayer {

int32 Init() {
    return 0;
}

int32 Exit() {
    return 0;
}

void PlayPlaylist(const char*, bool, bool) {}

void Stop() {}

bool IsPlaying() {
    return false;
}

bool PickPlaylist(const char*, char*, uint32) {
    return false;
}

} // namespace iTunesPlayer

int32 VAvududInit() {
    return kVAvududPlayerNotFound;
}

int32 VAvududExit() {
    return 0;
}

int32 VAvududOpen(const char*) {
    return 0;
}

int32 VAvududClose() {
    return 0;
}

int32 VAvududPlay(bool) {
    return 0;
}

int32 VAvududStop() {
    return 0;
}

int32 VAvududSetVolume(float) {
    return 0;
}

bool VAvududIsPlaying() {
    return false;
}
