#pragma once
// The updater's side of a restart. An installed update waits, unpacked beside the
// portable copy, until the program restarts; only then, with every window closed and
// everything saved, is the folder swapped for the new one. The old copy is kept until
// the new one has started once.
#include <QString>
#include <QUrl>

namespace vandrel::host {

class Host;

// The updater's operations: updater.check, updater.download and updater.install.
void register_update_service(Host& host);

// Starts the program again in place of this one: the new copy when an update is waiting
// (swapped in atomically first), else this program. Returns only when nothing could be
// started; the old copy is then back in its place.
void exec_restart(char** argv);

// The program file the updater treats as this copy: this program's own, unless a test
// names another (an empty path goes back to this program's).
QString updater_program();
void set_updater_program(const QString& path);

// The folder of a portable copy (the one holding bin/ and the "portable" marker) that
// `program` belongs to, or empty when it is installed some other way.
QString portable_root(const QString& program);

// The public key updates must be signed with: the built-in one, or VANDREL_UPDATE_PUBLIC_KEY
// when the maker's site is overridden to this computer (127.0.0.1, ::1 or localhost), so a
// test can trust a key of its own and no real site can be served under another key.
QString update_public_key(const QUrl& site, bool site_overridden);

// True when the address is on the maker's site: the same scheme, host and port.
bool on_site(const QUrl& site, const QUrl& url);

}  // namespace vandrel::host
