#pragma once

#include "models/json.h"
#include "models/lessee.h"
#include "models/portfolio.h"
#include "models/property.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QNetworkAccessManager;

Q_DECLARE_LOGGING_CATEGORY(lcApi)

// The one way to the backend: POST one JSON object to an endpoint file under
// <server root>/domivo/zelto/ and hand back the JSON object of the reply. It never fails towards
// its caller: every failure becomes {"success": false, "message": "Network error: ..."}.
class ApiService : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(const Json& reply)>;
    // Whether the server answered (with success or a refusal) or the exchange failed on the way
    // (not reached, no answer in time, unreadable, redirected): callers branch on this, never on
    // the wording of the failure text.
    enum class Transport { Answered, Failed };
    using TypedCallback = std::function<void(Transport transport, const Json& reply)>;

    // The answer to a list request ("get_properties", "get_lessees"), read straight into records:
    // the reply is never held as one document, so a large list costs about its own size.
    template <typename T> struct ListReply
    {
        Transport transport = Transport::Failed;
        // The reply without its list ("success", "message" ...), or the failure envelope.
        Json envelope;
        // Present when the reply is a success and its list reads: there, an array, and every
        // record converts.
        std::optional<QList<T>> records;
        // Why records is absent although the reply is a success: the list is missing, is not
        // an array, or names the record that did not convert ("lessee 3: ...").
        QString listError;

        [[nodiscard]] bool isSuccess() const { return ApiService::isSuccess(envelope); }
    };
    template <typename T> using ListCallback = std::function<void(ListReply<T>&& reply)>;

    static constexpr auto kRedirectText = "The server answered with a redirect to another "
                                          "address; check the server address in settings.";

    static constexpr auto kBasePath = "domivo/zelto/";
    static constexpr std::chrono::milliseconds kDefaultTransferTimeout{30'000};
    // The largest list the companion server can hold, at its field limits, fits with room to
    // spare (docs/design-notes.md, "Reply cap").
    static constexpr qint64 kDefaultMaxReplyBytes = 128 * 1024 * 1024;

    ApiService(QNetworkAccessManager* network, QUrl serverRoot, QObject* parent = nullptr);

    // The reply reaches done on the UI thread, later, never from inside post(). When the context
    // object is destroyed before the reply arrives, done is not called.
    void post(const QString& endpoint, const Json& data, QObject* context, Callback done);
    // The same, telling the caller whether the server answered.
    void postTyped(const QString& endpoint, const Json& data, QObject* context, TypedCallback done);

    // A "get_properties" / "get_lessees" request (models/requests.h) to its endpoint, answered
    // with records. Delivered as post() delivers.
    void postForProperties(const Json& request, QObject* context, ListCallback<Property> done);
    void postForLessees(const Json& request, QObject* context, ListCallback<Lessee> done);
    // A "get_attention_list" request to lessees.php, answered the same way.
    void postForAttentionList(const Json& request, QObject* context,
                              ListCallback<AttentionLessee> done);

    // A session token from the login reply; sent as "Authorization: Bearer" while held.
    void setToken(const QString& token) { m_token = token; }
    [[nodiscard]] QString token() const { return m_token; }

    // A reply that never comes ends in the failure envelope after this long without progress.
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // A reply announced or received larger than this is abandoned for the failure envelope, so
    // a broken server cannot make the program allocate without bound.
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    [[nodiscard]] qint64 maxReplyBytes() const { return m_maxReplyBytes; }
    [[nodiscard]] QUrl serverRoot() const { return m_serverRoot; }

    [[nodiscard]] static Json failure(const QString& error);
    [[nodiscard]] static bool isSuccess(const Json& reply);
    // The server answered that it does not know the action: an older server, whose screens
    // hide what needs the action rather than show a failure that no retry can mend. Servers
    // word this refusal in their own way ("Unknown action.", "Invalid action"); what they share
    // is an answered failure that calls the action itself unknown, invalid or unsupported.
    [[nodiscard]] static bool isUnknownAction(Transport transport, const Json& reply);
    // The reply's "message" when it is text.
    [[nodiscard]] static std::optional<QString> message(const Json& reply);

    // The request body, or nullopt (with the reason) when the data cannot be written as JSON.
    [[nodiscard]] static std::optional<QByteArray> encode(const Json& data, QString* error);
    // The body bytes as text by the charset rule, then as a JSON object; or the failure envelope.
    [[nodiscard]] static Json decodeReply(const QByteArray& body, const QByteArray& contentType);
    // The body as UTF-8 text, ready for the JSON parser: read as UTF-8 for application/json
    // without a charset, by the named charset when known, as Latin-1 otherwise. nullopt when the
    // bytes do not decode.
    [[nodiscard]] static std::optional<std::string>
    decodeToUtf8(const QByteArray& body, const QByteArray& contentType, QString* error);

signals:
    // A write to the rent book succeeded (a payment, a void, a lessee or property saved): lists
    // loaded before it may be out of date. After the caller's own callback.
    void bookChanged(const QString& action);

private:
    // Reads the body of an HTTP answer: the reply object, or nullopt with the reason.
    using BodyReader = std::function<std::optional<Json>(
        const QByteArray& body, const QByteArray& contentType, QString* error)>;

    // One exchange: sends, enforces the limits, and hands the body to read; done gets what read
    // made (Answered) or the failure envelope (Failed), while the context lives.
    void exchange(const QString& endpoint, const Json& data, QObject* context, BodyReader read,
                  TypedCallback done);
    template <typename T>
    void postForList(const QString& endpoint, const Json& request, QObject* context,
                     ListCallback<T> done);
    void deliverLater(QObject* context, TypedCallback done, Json reply);
    [[nodiscard]] static std::optional<Json>
    tryDecode(const QByteArray& body, const QByteArray& contentType, QString* error);
    // The body as UTF-8 for the parser: the body's own bytes when they are UTF-8 already,
    // otherwise converted into *converted. nullopt (with the reason) when they do not decode.
    [[nodiscard]] static std::optional<std::string_view> utf8Text(const QByteArray& body,
                                                                  const QByteArray& contentType,
                                                                  std::string* converted,
                                                                  QString* error);

    QNetworkAccessManager* m_network;
    QUrl m_serverRoot;
    QString m_token;
    std::chrono::milliseconds m_timeout = kDefaultTransferTimeout;
    qint64 m_maxReplyBytes = kDefaultMaxReplyBytes;
};
