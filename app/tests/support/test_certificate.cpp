/*
 * Makes an RSA key and a certificate signed with it, writes both as PEM files and loads the
 * certificate back for the caller. The certificate field is filled last, so every early return
 * leaves it null, which is how a caller recognises failure even though the two paths are already
 * set.
 */
#include "test_certificate.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// Lets unique_ptr release the OpenSSL objects and the file on every return path; it isn't called
// for a null pointer.
struct Free
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
    void operator()(FILE* f) const { std::fclose(f); }
};

// The certificate is passed as both issuer and subject, as it signs itself. X509_add_ext stores a
// copy, so ext is still freed here; -1 appends it.
bool addExtension(X509* cert, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, Free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

} // namespace

TestCertificate TestCertificate::write(const QString& folder)
{
    TestCertificate result;
    result.certFile = QDir(folder).filePath(QStringLiteral("server.crt"));
    result.keyFile = QDir(folder).filePath(QStringLiteral("server.key"));

    std::unique_ptr<EVP_PKEY, Free> key(EVP_RSA_gen(2048));
    std::unique_ptr<X509, Free> cert(X509_new());
    if (!key || !cert)
        return result;
    X509_set_version(cert.get(), 2); // v3, for the extensions
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // The validity runs from an hour ago to a day ahead, which tolerates a slightly slow clock.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // before it.
    if (!addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1") ||
        X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        return result;

    {
        // The inner scope closes the file, which flushes it, before it is read back below.
        std::unique_ptr<FILE, Free> f(std::fopen(QFile::encodeName(result.certFile), "w"));
        if (!f || PEM_write_X509(f.get(), cert.get()) != 1)
            return result;
    }
    {
        std::unique_ptr<FILE, Free> f(std::fopen(QFile::encodeName(result.keyFile), "w"));
        if (!f ||
            PEM_write_PrivateKey(f.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
            return result;
    }
    const auto loaded = QSslCertificate::fromPath(result.certFile);
    if (!loaded.isEmpty())
        result.certificate = loaded.first();
    return result;
}
