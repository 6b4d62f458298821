/*
 * Fetches a landlord's property list, then each property's lessees through a bounded window of
 * requests, and hands over the assembled book after the last answer. start and cancel raise the
 * load number, and the reply handlers drop an answer whose number is no longer current. m_waiting
 * holds indexes into m_portfolio, so lessee answers may arrive in any order and still land at
 * their own property.
 */
#include "portfolio_loader.h"

#include "api_service.h"
#include "models/requests.h"

Q_LOGGING_CATEGORY(lcPortfolio, "domivo.portfolio")

PortfolioLoader::PortfolioLoader(ApiService* api, QObject* parent)
    : QObject(parent)
    , m_api(api)
{}

void PortfolioLoader::start(const QString& userEmail, const QDate& today)
{
    // Raises m_load, so the number copied below belongs to this load and answers to an abandoned
    // one no longer match.
    cancel();
    m_today = today;
    const int load = m_load;
    m_running = true;
    m_requestsSent = 1;
    m_answered = 0;
    m_inFlight = 1;
    m_portfolio.clear();
    m_waiting.clear();
    m_api->postForProperties(requests::getProperties(userEmail, m_today), this,
                             [this, load](ApiService::ListReply<Property>&& reply) {
                                 onProperties(load, std::move(reply));
                             });
}

void PortfolioLoader::cancel()
{
    ++m_load;
    m_running = false;
    m_inFlight = 0;
    m_waiting.clear();
}

void PortfolioLoader::onProperties(int load, ApiService::ListReply<Property>&& reply)
{
    if (load != m_load)
        return;
    m_inFlight = 0;
    ++m_answered;
    if (!reply.isSuccess()) {
        fail(QStringLiteral("Loading the properties failed: %1")
                 .arg(ApiService::message(reply.envelope)
                          .value_or(QStringLiteral("no reason given"))));
        return;
    }
    if (!reply.records) {
        fail(QStringLiteral("The server's list of properties is not usable: %1")
                 .arg(reply.listError));
        return;
    }
    m_portfolio.reserve(reply.records->size());
    for (const Property& p : std::as_const(*reply.records)) {
        m_waiting.push_back(m_portfolio.size());
        m_portfolio.push_back({p, {}});
    }
    // The property list counts as a request itself: with 3 properties this reports 1 of 4.
    emit progressChanged(m_answered, 1 + int(m_portfolio.size()));
    if (load != m_load)
        return; // cancelled from the progress report
    if (m_portfolio.isEmpty()) {
        m_running = false;
        emit finished(m_portfolio);
        return;
    }
    sendNext(load);
}

void PortfolioLoader::sendNext(int load)
{
    // Fills the window at first, then sends one more for each answer; the load is tested on every
    // pass.
    while (load == m_load && m_inFlight < m_maxInFlight && !m_waiting.empty()) {
        const qsizetype index = m_waiting.front();
        m_waiting.pop_front();
        ++m_inFlight;
        ++m_requestsSent;
        m_api->postForLessees(requests::getLessees(m_portfolio[index].property.id, m_today), this,
                              [this, load, index](ApiService::ListReply<Lessee>&& reply) {
                                  onLessees(load, index, std::move(reply));
                              });
    }
}

void PortfolioLoader::onLessees(int load, qsizetype index, ApiService::ListReply<Lessee>&& reply)
{
    if (load != m_load)
        return;
    --m_inFlight;
    ++m_answered;
    const QString name = m_portfolio[index].property.propertyName;
    if (!reply.isSuccess()) {
        fail(QStringLiteral("Loading the lessees of \"%1\" failed: %2")
                 .arg(name, ApiService::message(reply.envelope)
                                .value_or(QStringLiteral("no reason given"))));
        return;
    }
    if (!reply.records) {
        fail(QStringLiteral("The server's list of lessees of \"%1\" is not usable: %2")
                 .arg(name, reply.listError));
        return;
    }
    m_portfolio[index].lessees = std::move(*reply.records);
    emit progressChanged(m_answered, 1 + int(m_portfolio.size()));
    if (load != m_load)
        return; // cancelled from the progress report
    // An empty queue is not enough: with the default limit of 4, up to 3 answers can still be on
    // the way.
    if (m_inFlight == 0 && m_waiting.empty()) {
        m_running = false;
        emit finished(m_portfolio);
        return;
    }
    sendNext(load);
}

void PortfolioLoader::fail(const QString& message)
{
    qCInfo(lcPortfolio).noquote() << message;
    // Comes before the signal, so a slot sees isRunning() false and may start again at once.
    cancel();
    emit failed(message);
}
