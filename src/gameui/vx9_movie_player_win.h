// cVX9BrindlePlayerWin, the intro's movie player window: it opens a movie resource's file in the
// movie player, places it in the screen, services it from its paints and, when the movie ends (or
// when none could be opened), posts the done message to the window that asked for it.
#pragma once

#include <memory>

#include "framework/messages/kw_message2.h"
#include "gameui/vx9_movie_player.h"
#include "ui/base/win/kw_win.h"

class cKWPersistResourceKey;

// Movie resources: this type, group 1, instance 1 to 3.
inline constexpr uint32 kVX9MovieResourceType = 0x0a8b0e70;
// Queue flags: the player cannot stop the movie; the movie is enlarged by a whole factor.
inline constexpr uint32 kVX9MovieUnstoppable = 0x1;
inline constexpr uint32 kVX9MovieScaleUp = 0x2;

class cVX9BrindlePlayerWin : public cKWWin, public cIKWMessageTarget2 {
public:
    cVX9BrindlePlayerWin();
    ~cVX9BrindlePlayerWin() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    bool DoMessage(cIKWMessage2*) override { return false; }
    using cKWWin::DoMessage;

    bool Init() override;
    bool Shutdown() override;
    bool KWPaint() override;

    // Opens the movie of the key with the flags; false for a key that is no movie, or when its file
    // does not open (no movie is open then).
    bool QueueMovie(const cKWPersistResourceKey& key, uint32 flags);
    // Closes a stoppable open movie; false otherwise.
    bool StopMovie();
    // The window told when the movie ends (held), and the message it gets. With no movie open the
    // message is posted at once, so a sequence of movies moves on past a missing one.
    void SetDoneNotification(cIKWWin* target, uint32 message);
    void SetAudioEnabled(bool) {}

    bool IsMovieOpen() const { return mOpen; }

    // The file of a movie key ("" for a key that is no movie).
    static const char* MovieFileName(const cKWPersistResourceKey& key);

private:
    void PostDone();

    cIKWWin* mpDoneTarget = nullptr;
    uint32 mDoneMessage = 0;
    std::unique_ptr<cIVX9MoviePlayer> mpPlayer;
    bool mOpen = false;
    bool mStoppable = true;
    bool mScaleUp = false;
};
