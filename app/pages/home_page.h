#pragma once

#include "models/property.h"
#include "property_list_model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>
#include <vector>

// The signed-in landlord's properties: loads them (refreshing the login first), retries with a
// growing delay while the server fails, and filters them by the search text.
class HomePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(PropertyListModel* properties READ properties CONSTANT)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY listChanged)

public:
    static constexpr std::chrono::milliseconds kFirstRetryDelay{1000};
    static constexpr std::chrono::milliseconds kLongestRetryDelay{30'000};

    explicit HomePageState(QObject* parent = nullptr);

    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] QString searchQuery() const { return m_searchQuery; }
    [[nodiscard]] PropertyListModel* properties() { return &m_model; }
    [[nodiscard]] int totalCount() const { return static_cast<int>(m_allProperties.size()); }
    [[nodiscard]] const QList<Property>& allProperties() const { return m_allProperties; }

    // Starts a load; runs when the page opens and after a property was added.
    Q_INVOKABLE void _loadProperties();
    // The search field's whole text, on every edit and every caret move.
    Q_INVOKABLE void _filterProperties(const QString& fieldText);

    Q_INVOKABLE void openProperty(int row);
    Q_INVOKABLE void openAddProperty();
    Q_INVOKABLE void openProfile();

    // For tests: how long the next retry waits after a failure on the given attempt.
    [[nodiscard]] static std::chrono::milliseconds retryDelay(int failedAttempts);

signals:
    void isLoadingChanged();
    void searchQueryChanged();
    void listChanged();

private:
    void attempt(int failedAttempts);
    void fetch(int failedAttempts);
    void applyReply(const Json& reply);
    void retryLater(int failedAttempts);

    QList<Property> m_allProperties;
    std::vector<QString> m_searchText; // per property: lower-case name, type and address
    bool m_isLoading = true;
    QString m_searchQuery;
    // The query the shown rows were filtered by; none after a load, which shows every property.
    // An edit reports both a text and a caret change: the second finds nothing to do.
    std::optional<QString> m_shownQuery;
    PropertyListModel m_model;
};
