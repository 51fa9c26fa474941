/*
 * Each method drives the gpg program in a private temporary home, and gpg() ends the whole test
 * run on a failure or timeout, so callers have no error to handle.
 */
#include "ReleaseSigner.h"

#include <QProcess>

using namespace Qt::Literals::StringLiterals;

namespace orvanto::test {

ReleaseSigner::~ReleaseSigner()
{
    // Stops the agent gpg started for this home while the folder still exists: m_home is destroyed
    // after this body.
    QProcess::execute(u"gpgconf"_s, {u"--homedir"_s, m_home.path(), u"--kill"_s, u"all"_s});
}

QByteArray ReleaseSigner::gpg(const QStringList& arguments) const
{
    QProcess gpg;
    gpg.start(u"gpg"_s, QStringList{u"--batch"_s, u"--homedir"_s, m_home.path()} + arguments);
    if (!gpg.waitForFinished(60'000) || gpg.exitCode() != 0)
        qFatal("gpg %s: %s", qPrintable(arguments.join(u' ')), gpg.readAllStandardError().data());
    return gpg.readAllStandardOutput();
}

QString ReleaseSigner::newKey(const QString& user) const
{
    gpg({u"--passphrase"_s, u""_s, u"--quick-gen-key"_s, user, u"ed25519"_s, u"sign"_s,
         u"never"_s});
    const QByteArray listing = gpg({u"--with-colons"_s, u"--list-keys"_s, user});
    for (const QByteArray& line : listing.split('\n')) {
        // The fingerprint is the tenth field, index 9; the first such record belongs to the
        // primary key.
        if (line.startsWith("fpr:"))
            return QString::fromLatin1(line.split(':').value(9));
    }
    return {};
}

QByteArray ReleaseSigner::armoredKey(const QString& key) const
{
    return gpg({u"--armor"_s, u"--export"_s, key});
}

void ReleaseSigner::sign(const QString& key, const QString& file) const
{
    gpg({u"--yes"_s, u"--local-user"_s, key, u"--output"_s, file + u".sig"_s, u"--detach-sign"_s,
         file});
}

} // namespace orvanto::test
