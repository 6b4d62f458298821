/*
 * Stores the newest import of each page in a hash, so a second import replaces the first, and
 * emits changed() whenever an entry is stored or really removed.
 */
#include "import_history.h"

const ImportHistory::Entry* ImportHistory::last(const QString& page, const QString& owner) const
{
    const auto it = m_last.constFind(page);
    // An entry of another account is treated as absent but stays stored.
    return it != m_last.cend() && it->batchId > 0 && it->owner == owner ? &*it : nullptr;
}

void ImportHistory::remember(const QString& page, Entry entry)
{
    m_last.insert(page, std::move(entry));
    emit changed();
}

void ImportHistory::forget(const QString& page, qint64 batchId)
{
    const auto it = m_last.find(page);
    if (it == m_last.end() || it->batchId != batchId)
        return;
    m_last.erase(it);
    emit changed();
}
