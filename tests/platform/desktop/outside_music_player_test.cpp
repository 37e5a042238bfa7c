#include "platform/desktop/outside_music_player.h"

#include <gtest/gtest.h>

#include <cstring>

// No outside player can be driven here: starting the auxiliary player fails as a player that is
// neither installed nor in the game's folder does, and every later request is skipped as while it
// does not run. Before, the start answered 0, as though the player had been launched.
TEST(OutsideMusicPlayer, TheAuxiliaryPlayerIsNotFoundAndLaterRequestsAreSkipped) {
    EXPECT_EQ(VAvududInit(), -43) << "the file-not-found code";
    EXPECT_EQ(VAvududInit(), kVAvududPlayerNotFound) << "a second start finds no player either";
    EXPECT_EQ(VAvududOpen("/music/track.ogg"), 0);
    EXPECT_EQ(VAvududPlay(true), 0);
    EXPECT_EQ(VAvududSetVolume(0.5f), 0);
    EXPECT_FALSE(VAvududIsPlaying());
    EXPECT_EQ(VAvududStop(), 0);
    EXPECT_EQ(VAvududClose(), 0);
    EXPECT_EQ(VAvududExit(), 0);
}

TEST(OutsideMusicPlayer, TheMusicPlayerPlaysNothingAndOffersNoPlaylist) {
    EXPECT_EQ(iTunesPlayer::Init(), 0);
    iTunesPlayer::PlayPlaylist("Evening \"Jazz\"", true, false);
    EXPECT_FALSE(iTunesPlayer::IsPlaying());
    char name[16] = "previous";
    EXPECT_FALSE(iTunesPlayer::PickPlaylist("Pick a playlist", name, sizeof name));
    EXPECT_STREQ(name, "previous") << "a choice that gives nothing keeps the name";
    EXPECT_EQ(iTunesPlayer::Exit(), 0);
}
