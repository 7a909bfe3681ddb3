#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class NodeList;
class PreferenceStore;
struct Settings;

// The text a user hands on when asking for help: versions, the settings, what each node last
// did, the mining programs and the recent diagnostic lines. Built from named parts only (a
// setting not named here never appears); the private key, the recovery words, the passwords
// and the password record are never among them, and every line is passed through redacted()
// as well, so an address is shortened and a URL's user and password dropped wherever they come
// from.
namespace Diagnostics {
// "abcdef…uvwxyz": the first and last 6 characters of an address, a key or a hash; a text of
// at most 13 characters as it is.
QString shortened(const QString &text);
// `line` fit to hand on: every run of 24 or more hexadecimal digits shortened(), the user and
// password of every URL ("scheme://user:password@host") taken out, and every run of three or
// more recovery-list words in a row hidden.
QString redacted(const QString &line);

using Entries = QList<std::pair<QString, QString>>;

// What the bundle holds; the caller gathers the parts that live above this layer.
struct Facts {
    QString version;
    QString commit;
    QString qtVersion;
    QString system;
    Entries settings;
    QStringList nodes;
    QStringList mining;
    QStringList lines;
};

// The settings that may appear, by name: from the preferences whether an account and a local
// password exist (never the record), the account's address (shortened), the node lists, the
// auto-lock period, the language and the proxy (kind, host, port, whether a user is set: never
// the user or the password); from `settings` the service URLs, the default nodes and whether
// the environment decided the auto-lock period or the proxy (never ORVAN_PROXY's value).
Entries settings(const PreferenceStore &preferences, const Settings &settings);
// One line per stored node: its URL (as redacted() leaves it), whether the user chose it, its
// last answer and the tip it last told; then the node that gave the last chain, how far the
// chosen nodes confirm it and any disagreement.
QStringList nodes(const NodeList &nodes);

// The bundle as plain text, every line redacted().
QString text(const Facts &facts);
} // namespace Diagnostics
