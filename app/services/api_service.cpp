#include "api_service.h"

#include "app_settings.h"
#include "models/decimal_text.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <iconv.h>

Q_LOGGING_CATEGORY(lcApi, "domivo.api")

namespace {

const QString kNetworkError = QStringLiteral("Network error: ");

bool hasNonFiniteNumber(const Json& value)
{
    if (value.is_number_float())
        return !std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& item : value)
            if (hasNonFiniteNumber(item))
                return true;
    }
    return false;
}

// nlohmann writes a double in exponent form from 1e15 and below 1e-4 (1e+15, 1e-05); amounts go
// out in the digits the property card shows. Everything else is nlohmann's own output, so strings
// and keys are escaped exactly as before. `error_handler_t::strict` throws on text that is not
// UTF-8.
void writeJson(const Json& value, std::string& out)
{
    switch (value.type()) {
    case Json::value_t::object: {
        out.push_back('{');
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out.push_back(',');
            first = false;
            out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::strict);
            out.push_back(':');
            writeJson(it.value(), out);
        }
        out.push_back('}');
        return;
    }
    case Json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& item : value) {
            if (!first)
                out.push_back(',');
            first = false;
            writeJson(item, out);
        }
        out.push_back(']');
        return;
    }
    case Json::value_t::number_float:
        // Finite here: encode refuses the rest first.
        out += decimaltext::shortest(value.get<double>()).toStdString();
        return;
    default:
        out += value.dump(-1, ' ', false, Json::error_handler_t::strict);
        return;
    }
}

// "64 MiB" for the real limit; smaller limits (tests) in the largest unit that divides them.
QString sizeText(qint64 bytes)
{
    if (bytes > 0 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes > 0 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

struct ContentType
{
    QByteArray mediaType;
    std::optional<QByteArray> charset;
};

ContentType parseContentType(const QByteArray& header)
{
    ContentType result;
    const QList<QByteArray> parts = header.split(';');
    result.mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq < 0 || part.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        result.charset = value;
    }
    return result;
}

// iconv knows every charset the C library ships; an unknown name is reported as such.
enum class Decode { Ok, UnknownCharset, BadBytes };

Decode decodeWithIconv(const QByteArray& body, const QByteArray& charset, std::string* out)
{
    // Names such as "latin1" or "utf8" are spelled several ways; iconv accepts the common ones.
    iconv_t cd = iconv_open("UTF-8", charset.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return Decode::UnknownCharset;
    std::string utf8;
    utf8.resize(static_cast<size_t>(body.size()) * 4 + 16);
    char* in = const_cast<char*>(body.constData());
    size_t inLeft = static_cast<size_t>(body.size());
    char* outPtr = utf8.data();
    size_t outLeft = static_cast<size_t>(utf8.size());
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || inLeft != 0)
        return Decode::BadBytes;
    utf8.resize(utf8.size() - outLeft);
    *out = std::move(utf8);
    return Decode::Ok;
}

} // namespace

ApiService::ApiService(QNetworkAccessManager* network, QUrl serverRoot, QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_serverRoot(std::move(serverRoot))
{}

Json ApiService::failure(const QString& error)
{
    Json reply = Json::object();
    reply["success"] = false;
    reply["message"] = (kNetworkError + error).toStdString();
    return reply;
}

bool ApiService::isSuccess(const Json& reply)
{
    const auto it = reply.find("success");
    return it != reply.end() && it->is_boolean() && it->get<bool>();
}

std::optional<QString> ApiService::message(const Json& reply)
{
    const auto it = reply.find("message");
    if (it == reply.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QByteArray> ApiService::encode(const Json& data, QString* error)
{
    if (hasNonFiniteNumber(data)) {
        if (error)
            *error = QStringLiteral("the request holds a number that is not finite");
        return std::nullopt;
    }
    try {
        // Non-ASCII text goes out as itself, in UTF-8.
        std::string out;
        writeJson(data, out);
        return QByteArray::fromStdString(out);
    } catch (const Json::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

std::optional<std::string> ApiService::decodeToUtf8(const QByteArray& body,
                                                    const QByteArray& header, QString* error)
{
    const ContentType type = parseContentType(header);
    std::optional<QByteArray> charset = type.charset;
    if (!charset && type.mediaType == "application/json")
        charset = QByteArrayLiteral("utf-8");
    if (charset) {
        std::string text;
        switch (decodeWithIconv(body, *charset, &text)) {
        case Decode::Ok:
            return text;
        case Decode::BadBytes:
            if (error)
                *error = QStringLiteral("the reply is not valid %1 text")
                             .arg(QString::fromLatin1(*charset));
            return std::nullopt;
        case Decode::UnknownCharset:
            break; // a charset we do not know: Latin-1 like a reply without one
        }
    }
    return QString::fromLatin1(body).toStdString();
}

std::optional<Json> ApiService::tryDecode(const QByteArray& body, const QByteArray& contentType,
                                          QString* error)
{
    const std::optional<std::string> text = decodeToUtf8(body, contentType, error);
    if (!text)
        return std::nullopt;
    Json reply;
    try {
        reply = Json::parse(*text);
    } catch (const Json::exception& e) {
        *error = QStringLiteral("the reply is not JSON (%1)").arg(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    if (!reply.is_object()) {
        *error = QStringLiteral("the reply is not a JSON object");
        return std::nullopt;
    }
    return reply;
}

Json ApiService::decodeReply(const QByteArray& body, const QByteArray& contentType)
{
    QString error;
    std::optional<Json> reply = tryDecode(body, contentType, &error);
    return reply ? std::move(*reply) : failure(error);
}

void ApiService::deliverLater(QObject* context, TypedCallback done, Json reply)
{
    QPointer<QObject> guard(context);
    QTimer::singleShot(0, this, [guard, done = std::move(done), reply = std::move(reply)] {
        if (guard)
            done(Transport::Failed, reply);
    });
}

void ApiService::post(const QString& endpoint, const Json& data, QObject* context, Callback done)
{
    postTyped(endpoint, data, context,
              [done = std::move(done)](Transport, const Json& reply) { done(reply); });
}

void ApiService::postTyped(const QString& endpoint, const Json& data, QObject* context,
                           TypedCallback done)
{
    Q_ASSERT(context);
    const QString action = data.contains("action") && data["action"].is_string()
                               ? QString::fromStdString(data["action"].get<std::string>())
                               : QString();
    const QUrl url = m_serverRoot.resolved(QUrl(QLatin1String(kBasePath) + endpoint));
    if (const QString why = AppSettings::checkServerRoot(url); !why.isEmpty()) {
        qCWarning(lcApi) << "refused to send" << action << "to" << url.host() << "-" << why;
        deliverLater(context, std::move(done),
                     failure(QStringLiteral("the server address %1").arg(why)));
        return;
    }

    QString encodeError;
    const std::optional<QByteArray> body = encode(data, &encodeError);
    if (!body) {
        qCWarning(lcApi) << action << "not sent:" << encodeError;
        deliverLater(context, std::move(done), failure(encodeError));
        return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/json; charset=utf-8"));
    if (!m_token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    // Each request on its own connection: Qt resends a request, POST included, that went out on
    // a kept-alive connection the server had just closed, which could add a property twice.
    request.setRawHeader("Connection", "close");
    // HTTP/1.1 throughout: HTTP/2 forbids the header above and shares one connection anyway.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(static_cast<int>(m_timeout.count()));
    // The protocol never redirects. Following one would resend the body (a password) and the
    // bearer token to whatever address the answer names.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply* reply = m_network->post(request, *body);
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    // Set when the reply outgrew the limit and was aborted; abort() alone reads like a timeout.
    auto tooLarge = std::make_shared<bool>(false);
    const qint64 limit = m_maxReplyBytes;
    // The announced length is checked as soon as the headers are in, the received bytes on each
    // arrival (a body without a length, or longer than announced).
    auto checkSize = [reply, tooLarge, limit] {
        if (*tooLarge || reply->isFinished())
            return;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if ((announced.isValid() && announced.toLongLong() > limit) ||
            reply->bytesAvailable() > limit) {
            *tooLarge = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, checkSize);
    connect(reply, &QIODevice::readyRead, this, checkSize);
    QPointer<QObject> guard(context);
    const auto timeout = m_timeout;
    connect(
        reply, &QNetworkReply::finished, this,
        [reply, guard, done = std::move(done), action, timer, timeout, tooLarge, limit] {
            reply->deleteLater();
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            Json result;
            Transport transport = Transport::Failed;
            const int code = status.isValid() ? status.toInt() : 0;
            if (*tooLarge) {
                result = failure(
                    QStringLiteral("the server's reply is larger than %1").arg(sizeText(limit)));
            } else if (reply->error() == QNetworkReply::OperationCanceledError) {
                // The transfer timeout, before the headers or in the middle of the body.
                result = failure(QStringLiteral("the server did not answer within %1 s")
                                     .arg(timeout.count() / 1000.0));
            } else if (!status.isValid()) {
                // No HTTP reply at all: connection, TLS.
                result = failure(reply->errorString());
            } else if (code >= 300 && code < 400) {
                qCWarning(lcApi).noquote()
                    << action << "redirected to"
                    << reply->header(QNetworkRequest::LocationHeader).toUrl().host()
                    << "- not followed";
                result = Json::object();
                result["success"] = false;
                result["message"] = kRedirectText;
            } else {
                // Otherwise the status code is not examined: an error status with a JSON object
                // body is an answer like any other.
                QString error;
                if (auto decoded =
                        tryDecode(reply->readAll(), reply->rawHeader("Content-Type"), &error)) {
                    result = std::move(*decoded);
                    transport = Transport::Answered;
                } else {
                    result = failure(error);
                }
            }
            qCInfo(lcApi).noquote()
                << action << "->" << (status.isValid() ? status.toString() : QStringLiteral("-"))
                << (isSuccess(result) ? "success" : "failure") << timer->elapsed() << "ms";
            if (guard)
                done(transport, result);
        });
}
