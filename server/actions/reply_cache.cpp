#include "actions/reply_cache.h"

#include <functional>

namespace domivo::server {

namespace {

// What an entry costs beyond its texts: the list node, the index node and the body's control
// block, roughly.
constexpr std::size_t kEntryOverhead = 160;

} // namespace

ReplyCache::ReplyCache(std::size_t capacityBytes)
    : m_capacity(capacityBytes)
{}

std::size_t ReplyCache::Hash::operator()(const KeyView& k) const
{
    const std::size_t h = std::hash<std::string_view>{}(k.text);
    return h ^ (std::hash<std::int64_t>{}(k.userId) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

std::size_t ReplyCache::Entry::size() const
{
    return kEntryOverhead + 2 * key.text.size() + body->size();
}

std::optional<std::string> ReplyCache::find(std::int64_t userId, std::string_view key,
                                            std::int64_t version)
{
    std::shared_ptr<const std::string> body;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_index.find(KeyView{userId, key});
        if (found == m_index.end()) {
            return std::nullopt;
        }
        const auto it = found->second;
        if (it->version != version) {
            // Older: never wanted again. Newer: a request that read the version just before a
            // change; it reads afresh, and the newer reply stays for the requests after it.
            if (it->version < version) {
                dropLocked(it);
            }
            return std::nullopt;
        }
        m_lru.splice(m_lru.begin(), m_lru, it);
        body = it->body;
    }
    // Copied outside the lock: a large reply must not hold up the other threads.
    return *body;
}

void ReplyCache::store(std::int64_t userId, std::string_view key, std::int64_t version,
                       std::string_view body)
{
    Entry entry{Key{userId, std::string(key)}, version, std::make_shared<const std::string>(body)};
    const std::size_t size = entry.size();
    if (size > m_capacity / 4) {
        return;
    }
    std::lock_guard lock(m_mutex);
    if (const auto found = m_index.find(KeyView{userId, key}); found != m_index.end()) {
        // A thread that read an older version may finish after one that read a newer one.
        if (found->second->version > version) {
            return;
        }
        dropLocked(found->second);
    }
    while (!m_lru.empty() && m_bytes + size > m_capacity) {
        dropLocked(std::prev(m_lru.end()));
    }
    m_lru.push_front(std::move(entry));
    m_index.emplace(m_lru.front().key, m_lru.begin());
    m_bytes += size;
}

void ReplyCache::dropLocked(Lru::iterator it)
{
    m_bytes -= it->size();
    m_index.erase(it->key);
    m_lru.erase(it);
}

std::size_t ReplyCache::bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

std::size_t ReplyCache::entries() const
{
    std::lock_guard lock(m_mutex);
    return m_lru.size();
}

} // namespace domivo::server
