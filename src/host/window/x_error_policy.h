// What an X error ends and what it does not.
//
// SDL's event wait on X11 is woken by a message SDL sends to its own window over a second
// connection to the server. The server orders two connections as it pleases: a wake-up sent just
// before the window closes (the key that quits arrives in a wait) can reach the server after the
// window has gone. The server then answers BadWindow on that second connection, and Xlib reads the
// answer only when SDL closes it at the very end, where Xlib's default handler prints "X Error of
// failed request: BadWindow ... X_SendEvent" and ends the process with status 1, after the game
// has saved everything and ended in order.
#pragma once

namespace karpo {

// Before SDL starts its video: a message sent to a window that has gone by the time the server
// reads it (BadWindow on X_SendEvent) is a message nobody needs, and is let go. Every other X error
// goes on to the handler there was (SDL's, then Xlib's, which ends the program). Does nothing where
// there is no libX11; calling it again changes nothing.
void letMessagesToGoneWindowsGo();

}  // namespace karpo
