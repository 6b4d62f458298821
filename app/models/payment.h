#pragma once

#include "json.h"

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

// One payment of the rent ledger, as a "payments.php" reply object describes it. Money in whole
// minor units, days as calendar days ("yyyy-MM-dd" on the wire). A payment is never deleted: a
// voided one stays, marked, with its reason. A gadget, so that it travels to other screens as it
// is.
struct Payment
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString receiptNumber MEMBER receiptNumber)
    Q_PROPERTY(bool voided MEMBER voided)

public:
    // The payment methods the server accepts, in the order the dialog offers them.
    static const QStringList& methods();

    qint64 id = 0;
    qint64 lesseeId = 0; // kept after the lessee is deleted
    qint64 propertyId = 0;
    qint64 amountMinor = 0; // above 0
    QString currency;
    QDate paidOn;
    QString method;
    QString reference; // empty when none was given
    QString note;
    QString receiptNumber; // "R-2026-000123", gap-free per landlord
    QDate renewalBefore;
    QDate renewalAfter;
    qint64 creditBefore = 0;
    qint64 creditAfter = 0;
    bool voided = false;
    QString voidReason;
    QString createdAt;
    // Copies the server took when the payment was recorded; empty from a server without them.
    QString lesseeName;
    QString unitInfo;
    QString propertyName;
    QString propertyAddress;

    // Whether the payment moved the renewal date (a full period or more), rather than only
    // adding credit.
    [[nodiscard]] bool movedRenewal() const { return renewalAfter != renewalBefore; }

    // Failure is a value: std::nullopt, with the reason (naming the key) in *error when given.
    [[nodiscard]] static std::optional<Payment> fromMap(const Json& map, QString* error = nullptr);

    friend bool operator==(const Payment&, const Payment&) = default;
};
Q_DECLARE_METATYPE(Payment)

// Converts a reply's "payments" value: an array of objects that all convert. On failure *error
// names the element and the key.
[[nodiscard]] std::optional<QList<Payment>> paymentsFromList(const Json& list,
                                                             QString* error = nullptr);
