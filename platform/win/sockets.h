// Socket events as window messages (WSAAsyncSelect): a registered socket's events are posted to its window
// as they happen, found each time the message queue is read, wParam the socket and lParam the event (low
// word) with its error (high word, an errno value). Each event is posted once; FD_READ comes again after the
// socket is read (SocketReArm), FD_WRITE after a send that could not take everything. A socket whose window
// is gone is forgotten.
#pragma once

#include "platform/win/types.h"

namespace kv::win {

constexpr long FD_READ = 0x01, FD_WRITE = 0x02, FD_CONNECT = 0x10, FD_CLOSE = 0x20;

// Registers the socket's events for hWnd (nEvents 0: forgets it) and makes it non-blocking. A connect
// started after the registration is reported by FD_CONNECT. False when nSocket is not an open descriptor.
bool WSAAsyncSelect(int nSocket, HWND hWnd, UINT nMsg, long nEvents);
// The event may come again (the socket was read, or a send could not take everything).
void SocketReArm(int nSocket, long nEvent);
// Posts what has happened on the registered sockets; answers whether any socket is registered.
bool PollSockets();

}  // namespace kv::win
