#pragma once

#include "models/lessee.h"

#include <QAbstractListModel>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <optional>
#include <vector>

// When a property's leases renew: the overdue ones, then the next twelve calendar months (local
// time, the current month first). The status rules decide overdue and due soon, so the bars
// always agree with the cards and the figures.
namespace renewaltimeline {

inline constexpr int monthCount = 12;
// Bar 0 holds the overdue leases; bars 1..12 the months.
inline constexpr int barCount = monthCount + 1;
inline constexpr int overdueBar = 0;
// A lessee renewing after the last month is in no bar.
inline constexpr int noBar = -1;

struct Bar
{
    QDate month; // the first day of the month; invalid for the overdue bar
    int overdue = 0;
    int dueSoon = 0;
    int current = 0;
    [[nodiscard]] int total() const { return overdue + dueSoon + current; }
    friend bool operator==(const Bar&, const Bar&) = default;
};

struct Timeline
{
    std::array<Bar, barCount> bars;
    int later = 0;          // renewing after the twelfth month
    std::vector<int> barOf; // per lessee, in list order: its bar, or noBar
};

// `now` as the clock gives it: its local calendar month is the first month.
[[nodiscard]] Timeline compute(const QList<Lessee>& lessees, const QDateTime& now);

// "March 2027: 3 leases", "Overdue: 1 lease".
[[nodiscard]] QString barSummary(const Bar& bar);

} // namespace renewaltimeline

// The bars of a property's renewal chart, and which one filters the list. Computed by the page
// in the same redraw as the figures and the list, from the same `now`.
class RenewalTimelineModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The renewal chart belongs to its screen")
    // The tallest bar's count, to scale the others (at least 1).
    Q_PROPERTY(int maxCount READ maxCount NOTIFY timelineChanged)
    // The whole chart in words, for screen readers.
    Q_PROPERTY(QString summary READ summary NOTIFY timelineChanged)
    // -1 when no bar filters the list.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)

public:
    enum Role {
        LabelRole = Qt::UserRole + 1, // "Overdue", "Mar"
        YearRole,                     // "2027" on the first month and on each January, else ""
        CountRole,
        OverdueRole,
        DueSoonRole,
        CurrentRole,
        SummaryRole, // "March 2027: 3 leases"
        SelectedRole,
    };
    Q_ENUM(Role)

    explicit RenewalTimelineModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Keeps the selected month while it is still on the chart; drops it otherwise.
    void setTimeline(renewaltimeline::Timeline timeline);
    [[nodiscard]] const renewaltimeline::Timeline& timeline() const { return m_timeline; }

    [[nodiscard]] int maxCount() const;
    [[nodiscard]] QString summary() const;
    [[nodiscard]] int selectedIndex() const;
    // The same bar again clears the selection.
    void toggle(int index);
    void clearSelection();
    // Whether the lessee at this list position shows under the current selection.
    [[nodiscard]] bool passes(qsizetype lesseeIndex) const;
    // "Showing leases renewing in March 2027", "Showing overdue leases"; empty when none.
    [[nodiscard]] QString filterText() const;
    // When the selected bar holds no lease: "No lessee renews in March 2027", "No lessee is
    // overdue"; empty when no bar is selected.
    [[nodiscard]] QString emptyText() const;

signals:
    void timelineChanged();
    void selectionChanged();

private:
    renewaltimeline::Timeline m_timeline;
    // The selected month (its first day), or the overdue bar: a month, not a position, so that
    // a redraw in a new month keeps the same month selected.
    std::optional<QDate> m_selected;
    [[nodiscard]] int indexOf(const QDate& month) const;
};
