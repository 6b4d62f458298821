#pragma once

#include "api_service.h"
#include "models/lessee.h"
#include "models/property.h"

#include <QDate>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <deque>

Q_DECLARE_LOGGING_CATEGORY(lcPortfolio)

// Every property of one landlord with its lessees, through the existing actions: the property
// list in one request, then each property's lessees, a few requests at a time (a landlord with
// 40 properties must not open 40 connections to the server at once). Used where the whole rent
// book is needed at once: the renewal check and the export.
class PortfolioLoader : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        Property property;
        QList<Lessee> lessees;
    };
    static constexpr int kDefaultMaxInFlight = 4;

    PortfolioLoader(ApiService* api, QObject* parent = nullptr);

    void setMaxInFlight(int requests) { m_maxInFlight = qMax(1, requests); }

    // Starts a load for the landlord with this e-mail; a load under way is abandoned first.
    // Ends in exactly one of finished or failed, never from inside start().
    // `today` (the program's local date) goes with the list requests for the ledger's figures.
    void start(const QString& userEmail, const QDate& today = {});
    // Sends nothing more and drops the answers still to come; neither signal follows.
    void cancel();
    [[nodiscard]] bool isRunning() const { return m_running; }

    // Requests sent by the current or last load.
    [[nodiscard]] int requestsSent() const { return m_requestsSent; }

signals:
    // done of total requests answered; total is known once the property list has arrived.
    void progressChanged(int done, int total);
    // The properties in the server's order, each with its lessees in the server's order.
    void finished(const QList<PortfolioLoader::Entry>& portfolio);
    // The first failed request ends the load; message says which and why.
    void failed(const QString& message);

private:
    void onProperties(int load, ApiService::ListReply<Property>&& reply);
    void sendNext(int load);
    void onLessees(int load, qsizetype index, ApiService::ListReply<Lessee>&& reply);
    void fail(const QString& message);

    ApiService* m_api;
    int m_maxInFlight = kDefaultMaxInFlight;
    int m_load = 0; // answers of an older load are dropped
    bool m_running = false;
    int m_requestsSent = 0;
    int m_answered = 0;
    int m_inFlight = 0;
    QList<Entry> m_portfolio;
    QDate m_today;
    std::deque<qsizetype> m_waiting; // entries whose lessees are still to be asked for
};
