// The game window's side of the city life cycle's calls (app/seams/vx9_game_window_seam.h), as far
// as the game has it: the top-level window's screens (QP::spWinVX9App), a frame drawn through the
// graphic system, the id of a window, the window manager's posted messages, the running city
// view's zoom and rotation (read from its renderer's view utilities, set through its camera; no
// view without a renderer), and the notice and the question, shown modally in the toolkit's
// message box. The scripted dialogs and the terrain-image picker keep the seam's "nothing shown"
// answers until the game's windows bring theirs.
//
// The application installs it in its init, unless something else is installed already, and takes
// it out at shutdown. Main thread only.
#pragma once

void VX9InstallAppGameWindowCalls();
// Leaves an implementation that someone else installed in place.
void VX9RemoveAppGameWindowCalls();
