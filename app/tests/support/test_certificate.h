#pragma once

#include <QSslCertificate>
#include <QString>

// A fresh self-signed certificate for 127.0.0.1 (subject and IP alternative name) and its key,
// written as PEM files into a folder. The certificate is its own CA: a client trusts the server
// that presents it only when it is added to the client's CA certificates.
struct TestCertificate
{
    QString certFile;
    QString keyFile;
    QSslCertificate certificate;

    // Empty certificate when the files could not be made.
    [[nodiscard]] static TestCertificate write(const QString& folder);
};
