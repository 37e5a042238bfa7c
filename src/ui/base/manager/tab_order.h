// Where Tab hands the keyboard: the Tab stops of the ring that holds the focus window, in the order
// the windows were made (a parent before the windows inside it), going round at either end. A
// window that is hidden or disabled is passed over with everything inside it.
#pragma once

class cIKWWin;

namespace nKWTabOrder {

// The ring of `focus`: the nearest of the focus and its parents that is the modal window, a window
// that calls itself a ring, or a window of the main window's own. Null when the focus is the main
// window or lies outside its tree.
cIKWWin* RingOf(cIKWWin* focus, cIKWWin* main, cIKWWin* modal);

// The Tab stop that follows `focus` in its ring (that comes before it when `backward`), going
// round. From a focus that is no Tab stop itself (the ring, a panel inside it), the first stop
// after it, or the last one before it. Null when the ring holds no stop other than the focus.
cIKWWin* NextTabStop(cIKWWin* focus, cIKWWin* main, cIKWWin* modal, bool backward);

} // namespace nKWTabOrder
