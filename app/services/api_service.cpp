#include "api_service.h"

#include "app_settings.h"
#include "models/decimal_text.h"
#include "models/record_list.h"
#include "models/wire_keys.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iconv.h>

Q_LOGGING_CATEGORY(lcApi, "domivo.api")

namespace {

// Actions the server may receive twice without harm.
bool repeatable(const QString& action)
{
    for (const char* name :
         {actions::login, actions::getProperties, actions::getLessees, actions::getPayments})
        if (action == QLatin1String(name))
            return true;
    return false;
}

const QString kNetworkError = QStringLiteral("Network error: ");
constexpr auto kNotAnObjectText = "the reply is not a JSON object";

QString notJsonText(const QString& reason)
{
    return QStringLiteral("the reply is not JSON (%1)").arg(reason);
}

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
    // Room for the usual case (a few characters outside ASCII); grown when a charset needs more.
    utf8.resize(static_cast<size_t>(body.size()) + static_cast<size_t>(body.size()) / 8 + 64);
    char* in = const_cast<char*>(body.constData());
    size_t inLeft = static_cast<size_t>(body.size());
    size_t written = 0;
    for (;;) {
        char* outPtr = utf8.data() + written;
        size_t outLeft = utf8.size() - written;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        written = utf8.size() - outLeft;
        if (rc != static_cast<size_t>(-1) || errno != E2BIG)
            break;
        utf8.resize(utf8.size() + inLeft * 4 + 64);
    }
    iconv_close(cd);
    if (inLeft != 0)
        return Decode::BadBytes;
    utf8.resize(written);
    *out = std::move(utf8);
    return Decode::Ok;
}

// Well-formed UTF-8 by the Unicode standard (no overlong forms, surrogates or code points past
// U+10FFFF). iconv reads all of these unchanged; it also lets a few ill-formed sequences through
// (code points past U+10FFFF), so bytes that fail here go to iconv for its own verdict.
bool isWellFormedUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
        // ASCII eight bytes at a time: nearly every byte of a reply.
        while (end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p <= more || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= more; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += more + 1;
    }
    return true;
}

bool isUtf8Name(const QByteArray& charset)
{
    const QByteArray name = charset.toLower();
    return name == "utf-8" || name == "utf8";
}

// Latin-1 maps each byte to the code point of the same number: one or two bytes of UTF-8.
std::string latin1ToUtf8(const QByteArray& body)
{
    std::string out;
    out.reserve(static_cast<size_t>(body.size()));
    for (const char ch : body) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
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

bool ApiService::isUnknownAction(Transport transport, const Json& reply)
{
    if (transport != Transport::Answered || isSuccess(reply))
        return false;
    // "Unknown action.", "Invalid action", "Action not supported": the refusal names the action
    // itself, not one of its fields ("Invalid today for this action" is a refusal of the data).
    static const QRegularExpression kRefusal(
        QStringLiteral(R"(\b(unknown|invalid|unsupported|unrecogni[sz]ed|no such)\s+action\b)"
                       R"(|\baction\s+(is\s+)?(not\s+supported|not\s+found|unknown)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return kRefusal.match(message(reply).value_or(QString())).hasMatch();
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

std::optional<std::string_view> ApiService::utf8Text(const QByteArray& body,
                                                     const QByteArray& header,
                                                     std::string* converted, QString* error)
{
    const ContentType type = parseContentType(header);
    std::optional<QByteArray> charset = type.charset;
    if (!charset && type.mediaType == "application/json")
        charset = QByteArrayLiteral("utf-8");
    if (charset) {
        // The usual reply: read in place, no copy of a body that may be tens of megabytes.
        if (isUtf8Name(*charset) && isWellFormedUtf8({body.constData(), size_t(body.size())}))
            return std::string_view(body.constData(), size_t(body.size()));
        switch (decodeWithIconv(body, *charset, converted)) {
        case Decode::Ok:
            return std::string_view(*converted);
        case Decode::BadBytes:
            if (error)
                *error = QStringLiteral("the reply is not valid %1 text")
                             .arg(QString::fromLatin1(*charset));
            return std::nullopt;
        case Decode::UnknownCharset:
            break; // a charset we do not know: Latin-1 like a reply without one
        }
    }
    *converted = latin1ToUtf8(body);
    return std::string_view(*converted);
}

std::optional<std::string> ApiService::decodeToUtf8(const QByteArray& body,
                                                    const QByteArray& header, QString* error)
{
    std::string converted;
    const std::optional<std::string_view> text = utf8Text(body, header, &converted, error);
    if (!text)
        return std::nullopt;
    if (text->data() == converted.data())
        return converted;
    return std::string(*text);
}

std::optional<Json> ApiService::tryDecode(const QByteArray& body, const QByteArray& contentType,
                                          QString* error)
{
    std::string converted;
    const std::optional<std::string_view> text = utf8Text(body, contentType, &converted, error);
    if (!text)
        return std::nullopt;
    Json reply;
    try {
        reply = Json::parse(*text);
    } catch (const Json::exception& e) {
        *error = notJsonText(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    if (!reply.is_object()) {
        *error = QLatin1String(kNotAnObjectText);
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
    exchange(endpoint, data, context, &ApiService::tryDecode, std::move(done));
}

template <typename T>
void ApiService::postForList(const QString& endpoint, const Json& request, QObject* context,
                             ListCallback<T> done)
{
    // The records travel beside the envelope, from the reading to the delivery.
    auto read = std::make_shared<ListReading<T>>();
    BodyReader reader = [read](const QByteArray& body, const QByteArray& contentType,
                               QString* error) -> std::optional<Json> {
        std::string converted;
        const std::optional<std::string_view> text = utf8Text(body, contentType, &converted, error);
        if (!text)
            return std::nullopt;
        *read = readListReply<T>(*text);
        switch (read->shape) {
        case ListReading<T>::Shape::NotJson:
            *error = notJsonText(read->parseError);
            return std::nullopt;
        case ListReading<T>::Shape::NotAnObject:
            *error = QLatin1String(kNotAnObjectText);
            return std::nullopt;
        case ListReading<T>::Shape::Object:
            break;
        }
        return std::move(read->envelope);
    };
    exchange(endpoint, request, context, std::move(reader),
             [read, done = std::move(done)](Transport transport, const Json& envelope) {
                 ListReply<T> reply;
                 reply.transport = transport;
                 reply.envelope = envelope;
                 // The list counts only in an answer that says it succeeded.
                 if (transport == Transport::Answered && isSuccess(envelope)) {
                     reply.records = std::move(read->records);
                     reply.listError = read->listError;
                 }
                 done(std::move(reply));
             });
}

void ApiService::postForProperties(const Json& request, QObject* context,
                                   ListCallback<Property> done)
{
    postForList<Property>(QLatin1String(endpoints::properties), request, context, std::move(done));
}

void ApiService::postForLessees(const Json& request, QObject* context, ListCallback<Lessee> done)
{
    postForList<Lessee>(QLatin1String(endpoints::lessees), request, context, std::move(done));
}

void ApiService::postForAttentionList(const Json& request, QObject* context,
                                      ListCallback<AttentionLessee> done)
{
    postForList<AttentionLessee>(QLatin1String(endpoints::lessees), request, context,
                                 std::move(done));
}

void ApiService::exchange(const QString& endpoint, const Json& data, QObject* context,
                          BodyReader read, TypedCallback done)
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
    // Qt sends a request again, POST included, when its kept-alive connection turns out closed
    // before the answer. For a login or a read that does no harm, and their connection is kept
    // for the next request (at start the refresh login and the first lists share one). A change
    // still closes its connection after it.
    if (!repeatable(action))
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
    // A write to the rent book (not a read, not the account) that succeeds changes what lists show.
    const bool writesBook =
        !action.startsWith(QLatin1String("get_")) && endpoint != QLatin1String(endpoints::auth);
    connect(
        reply, &QNetworkReply::finished, this,
        [this, reply, guard, read = std::move(read), done = std::move(done), action, timer, timeout,
         tooLarge, limit, writesBook] {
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
                std::optional<Json> decoded;
                {
                    // The body goes as soon as it is read: only the records outlive it.
                    const QByteArray body = reply->readAll();
                    decoded = read(body, reply->rawHeader("Content-Type"), &error);
                }
                if (decoded) {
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
            if (writesBook && isSuccess(result))
                emit bookChanged(action);
        });
}
