// The message kept for notices that must reach their listeners when no memory is left to make one
// (an occupant leaving a closing city, the city's own close: a close is how the game gets out of
// every failure). One message is kept for the whole program, made while there is memory, and lent
// to one such notice at a time; the notice is sent at once, since a post would need room in the
// queue.
#pragma once

class cIKWMessageServer2;
class cJNMessage2Standard;

// Makes the kept message when it is not there (it went to a listener that kept it, or memory ran
// out before); cheap when it is. Out of memory it stays missing until the next call.
void JNKeepSpareMessage2();

// Sends the kept message through `server`, filled by `fill(message)`, and takes it back cleared.
// False when there is none to lend (never made, or lent already further up): the notice is lost.
template <typename tFill> bool JNSendOnSpareMessage2(cIKWMessageServer2* server, tFill&& fill);

// The parts of the above: lends the kept message (null when there is none), and takes it back
// after a send.
cJNMessage2Standard* JNBorrowSpareMessage2();
bool JNSendSpareMessage2(cIKWMessageServer2* server, cJNMessage2Standard* message);

template <typename tFill> bool JNSendOnSpareMessage2(cIKWMessageServer2* server, tFill&& fill) {
    cJNMessage2Standard* message = JNBorrowSpareMessage2();
    if (message == nullptr)
        return false;
    fill(*message);
    return JNSendSpareMessage2(server, message);
}
