/*
 * Sorts leases into an overdue bar, twelve month bars and a count of later ones, then serves the
 * bars to a chart and lets one of them filter the lessee list. compute() builds a Timeline,
 * setTimeline() stores it, and the model's other methods read it. The selection is stored as a
 * date and turned into a bar by indexOf() at each use, so it follows its month when the bars
 * shift. passes() looks lessees up by position, so the filtered list must have the order of the
 * one given to compute().
 */
#include "renewal_timeline.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace renewaltimeline {

Timeline compute(const QList<Lessee>& lessees, const QDateTime& now)
{
    Timeline t;
    const QDate today = now.toLocalTime().date();
    const QDate first(today.year(), today.month(), 1);
    // Where each local month begins, as instants: thirteen zone look-ups for the whole list
    // instead of one per lessee. startOfDay() also finds midnight where a zone skips it.
    std::array<qint64, barCount> starts{};
    for (int i = 0; i < barCount; ++i) {
        const QDate month = first.addMonths(i);
        starts[static_cast<size_t>(i)] = month.startOfDay().toMSecsSinceEpoch();
        // The thirteenth start only marks the end of the last month and has no bar. Month i goes
        // to bar i + 1, which leaves bar 0 with the invalid date that marks it as overdue.
        if (i < monthCount)
            t.bars[static_cast<size_t>(i + 1)].month = month;
    }
    const QDateTime nowUtc = now.toUTC();
    t.barOf.reserve(static_cast<size_t>(lessees.size()));
    for (const Lessee& l : lessees) {
        // The program's own status rule, so a bar's colours match the cards' statuses.
        const QString status = rentstatus::forDaysLeft(l.getRenewalStatus(nowUtc));
        // Tested before the date, so an overdue lease lands in bar 0 even if it was due in the
        // current month. Every branch of the loop pushes exactly one entry to barOf, which keeps
        // it in step with the lessee list.
        if (status == QLatin1String(rentstatus::due)) {
            ++t.bars[overdueBar].overdue;
            t.barOf.push_back(overdueBar);
            continue;
        }
        const qint64 at = l.renewalDate.toMSecsSinceEpoch();
        // The last start is the first instant past the chart, so a renewal exactly then already
        // counts as later. Below it, upper_bound() is certain to find a start.
        if (at >= starts.back()) {
            ++t.later;
            t.barOf.push_back(noBar);
            continue;
        }
        // A lease not yet due renews more than a day after now, so never before the first
        // month's start.
        const auto next = std::upper_bound(starts.begin(), starts.end(), at);
        // The position found equals the number of starts at or before the renewal, which is also
        // its bar number. In a chart that begins in March, midnight on 1 April has two starts at
        // or before it and goes to bar 2. The lower limit of 1 keeps a month lease out of the
        // overdue bar.
        const int bar = std::max(1, static_cast<int>(next - starts.begin()));
        Bar& b = t.bars[static_cast<size_t>(bar)];
        if (status == QLatin1String(rentstatus::nearDue))
            ++b.dueSoon;
        else
            ++b.current;
        t.barOf.push_back(bar);
    }
    return t;
}

QString barSummary(const Bar& bar)
{
    // The invalid month identifies the overdue bar. The C locale gives English month names, to
    // match the fixed English words around them.
    const QString name = bar.month.isValid()
                             ? QLocale::c().standaloneMonthName(bar.month.month()) +
                                   QLatin1Char(' ') + QString::number(bar.month.year())
                             : QStringLiteral("Overdue");
    const int n = bar.total();
    return QStringLiteral("%1: %2 %3")
        .arg(name)
        .arg(n)
        .arg(n == 1 ? QStringLiteral("lease") : QStringLiteral("leases"));
}

} // namespace renewaltimeline

using namespace renewaltimeline;

RenewalTimelineModel::RenewalTimelineModel(QObject* parent)
    : QAbstractListModel(parent)
{}

int RenewalTimelineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : barCount;
}

QVariant RenewalTimelineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= barCount)
        return {};
    const Bar& bar = m_timeline.bars[static_cast<size_t>(index.row())];
    switch (role) {
    case LabelRole:
        return bar.month.isValid()
                   ? QLocale::c().standaloneMonthName(bar.month.month(), QLocale::ShortFormat)
                   : QStringLiteral("Overdue");
    case YearRole:
        // A chart from November 2026 shows "2026" on bar 1 and "2027" on bar 3, its January; the
        // other bars get an empty text.
        return bar.month.isValid() && (index.row() == 1 || bar.month.month() == 1)
                   ? QString::number(bar.month.year())
                   : QString();
    case CountRole:
        return bar.total();
    case OverdueRole:
        return bar.overdue;
    case DueSoonRole:
        return bar.dueSoon;
    case CurrentRole:
        return bar.current;
    case SummaryRole:
        return barSummary(bar);
    case SelectedRole:
        return index.row() == selectedIndex();
    default:
        return {};
    }
}

QHash<int, QByteArray> RenewalTimelineModel::roleNames() const
{
    return {
        {LabelRole, "label"},     {YearRole, "year"},         {CountRole, "count"},
        {OverdueRole, "overdue"}, {DueSoonRole, "dueSoon"},   {CurrentRole, "current"},
        {SummaryRole, "summary"}, {SelectedRole, "selected"},
    };
}

void RenewalTimelineModel::setTimeline(Timeline timeline)
{
    // Read before the new bars are stored, because selectedIndex() searches them. If April is
    // selected on bar 2 and the new chart begins in April, the month stays selected but moves to
    // bar 1, and selectionChanged is emitted for the new index.
    const int selectedBefore = selectedIndex();
    m_timeline = std::move(timeline);
    // The counts change in place: the chart's bars stay and animate nothing away.
    emit dataChanged(index(0), index(barCount - 1));
    emit timelineChanged();
    // selectedIndex() is already -1 for a month off the chart; the reset also stops the selection
    // from returning if a later timeline contains that month again.
    if (m_selected && indexOf(*m_selected) < 0)
        m_selected.reset(); // the month has left the chart
    if (selectedIndex() != selectedBefore)
        emit selectionChanged();
}

int RenewalTimelineModel::maxCount() const
{
    // Starting at 1 gives a chart without leases a nonzero scale.
    int most = 1;
    for (const Bar& b : m_timeline.bars)
        most = std::max(most, b.total());
    return most;
}

QString RenewalTimelineModel::summary() const
{
    int months = 0;
    // Starts at 1 to leave out the overdue bar, which has its own part in the text. Each lease is
    // thus counted in just one of the three figures.
    for (int i = 1; i < barCount; ++i)
        months += m_timeline.bars[static_cast<size_t>(i)].total();
    QStringList parts;
    parts << QStringLiteral("Renewals in the next twelve months: %1").arg(months);
    parts << barSummary(m_timeline.bars[overdueBar]);
    parts << QStringLiteral("Later: %1 %2")
                 .arg(m_timeline.later)
                 .arg(m_timeline.later == 1 ? QStringLiteral("lease") : QStringLiteral("leases"));
    return parts.join(QStringLiteral("; "));
}

int RenewalTimelineModel::indexOf(const QDate& month) const
{
    // The overdue bar is stored in m_selected as an invalid date, which differs from an empty
    // m_selected, meaning no selection.
    if (!month.isValid())
        return overdueBar;
    for (int i = 1; i < barCount; ++i)
        if (m_timeline.bars[static_cast<size_t>(i)].month == month)
            return i;
    return -1;
}

int RenewalTimelineModel::selectedIndex() const
{
    return m_selected ? indexOf(*m_selected) : -1;
}

void RenewalTimelineModel::toggle(int index)
{
    if (index < 0 || index >= barCount)
        return;
    const int before = selectedIndex();
    if (before == index)
        m_selected.reset();
    else
        m_selected = m_timeline.bars[static_cast<size_t>(index)].month;
    // Both signals follow the change of m_selected, so views read the new state. Going from bar 2
    // to bar 5 announces both; choosing bar 5 again announces it once, since selectedIndex() is
    // then -1. The parameter hides index(), hence this->.
    if (before >= 0)
        emit dataChanged(this->index(before), this->index(before), {SelectedRole});
    if (selectedIndex() >= 0)
        emit dataChanged(this->index(selectedIndex()), this->index(selectedIndex()),
                         {SelectedRole});
    emit selectionChanged();
}

void RenewalTimelineModel::clearSelection()
{
    const int before = selectedIndex();
    if (before < 0)
        return;
    m_selected.reset();
    emit dataChanged(index(before), index(before), {SelectedRole});
    emit selectionChanged();
}

bool RenewalTimelineModel::passes(qsizetype lesseeIndex) const
{
    const int selected = selectedIndex();
    if (selected < 0)
        return true;
    const auto i = static_cast<size_t>(lesseeIndex);
    // A negative position becomes huge in the cast and fails the size check, like one past the
    // end. Later lessees hold noBar, which cannot equal a selected bar, so any selection hides
    // them.
    return i < m_timeline.barOf.size() && m_timeline.barOf[i] == selected;
}

QString RenewalTimelineModel::filterText() const
{
    const int selected = selectedIndex();
    if (selected < 0)
        return {};
    if (selected == overdueBar)
        return QStringLiteral("Showing overdue leases");
    const QDate month = m_timeline.bars[static_cast<size_t>(selected)].month;
    return QStringLiteral("Showing leases renewing in %1 %2")
        .arg(QLocale::c().standaloneMonthName(month.month()))
        .arg(month.year());
}

QString RenewalTimelineModel::emptyText() const
{
    // Depends on the selection alone; the caller has to know that the list is empty before showing
    // this text.
    const int selected = selectedIndex();
    if (selected < 0)
        return {};
    if (selected == overdueBar)
        return QStringLiteral("No lessee is overdue");
    const QDate month = m_timeline.bars[static_cast<size_t>(selected)].month;
    return QStringLiteral("No lessee renews in %1 %2")
        .arg(QLocale::c().standaloneMonthName(month.month()))
        .arg(month.year());
}
