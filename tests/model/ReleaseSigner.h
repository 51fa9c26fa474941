#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace orvanto::test {

// gpg with a home of its own, where a test's signing keys live: they stand in for the key that
// signs the engine's releases.
class ReleaseSigner
{
public:
    ~ReleaseSigner();
    QByteArray gpg(const QStringList& arguments) const;
    // A new signing key for `user`; its fingerprint.
    QString newKey(const QString& user) const;
    // The public key, armoured, as the engine's authors publish theirs.
    QByteArray armoredKey(const QString& key) const;
    // Writes `file`.sig, a detached signature by `key`.
    void sign(const QString& key, const QString& file) const;

private:
    QTemporaryDir m_home;
};

} // namespace orvanto::test
