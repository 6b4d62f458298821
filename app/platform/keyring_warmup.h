#pragma once

// The first keyring read of a run loads libsecret and its GLib libraries, connects to the session
// bus and opens an encrypted session with the Secret Service: about 10 ms, on the thread that
// reads, before the stored login's password is known. warmUpKeyring() does that on a thread of
// its own while the application object is made, so that the first read finds it all done and
// costs two round trips. It looks up an entry that cannot exist, so nothing is shown or unlocked.
// Only where QtKeychain would use libsecret (not under KDE, which it gives KWallet, nor with
// another backend chosen in QTKEYCHAIN_BACKEND). Never waits and never fails: a keyring that is
// missing or slow is found by the real read, as before.
void warmUpKeyring();
