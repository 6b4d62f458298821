#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace domivo::server {

// Replies to reads of a user's book, kept by the version of that book they were made from.
//
// Every change to a user's properties, lessees, payments or account moves the user's book
// version on in the database, inside the transaction that makes it (triggers, see the
// book_versions migration of each store), and every request reads the version in the same
// statement that checks its session. A reply kept under version V is served only to a request
// that read V: a write committed on any server sharing the database is seen by the next read on
// every server. The version a reply is filed under was read before the reply's own data, so a
// reply is never filed under a version newer than what it shows.
//
// Entries are found by user and key (what the reply is a function of besides the book: the
// request body and the day), least recently used go first once the bytes kept pass the
// capacity, and one larger than a quarter of it is not kept. Thread-safe: one cache serves all
// of a server's database threads.
class ReplyCache
{
public:
    explicit ReplyCache(std::size_t capacityBytes);
    ReplyCache(const ReplyCache&) = delete;
    ReplyCache& operator=(const ReplyCache&) = delete;

    // The reply kept for this user and key, when it was made from `version`. One kept for an
    // older version is dropped: versions only move on.
    [[nodiscard]] std::optional<std::string> find(std::int64_t userId, std::string_view key,
                                                  std::int64_t version);
    void store(std::int64_t userId, std::string_view key, std::int64_t version,
               std::string_view body);

    [[nodiscard]] std::size_t bytes() const;
    [[nodiscard]] std::size_t entries() const;

private:
    struct Key
    {
        std::int64_t userId = 0;
        std::string text;
        bool operator==(const Key&) const = default;
    };
    struct KeyView
    {
        std::int64_t userId = 0;
        std::string_view text;
    };
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(const Key& k) const { return (*this)(KeyView{k.userId, k.text}); }
        std::size_t operator()(const KeyView& k) const;
    };
    struct Equal
    {
        using is_transparent = void;
        bool operator()(const Key& a, const Key& b) const { return a == b; }
        bool operator()(const KeyView& a, const Key& b) const
        {
            return a.userId == b.userId && a.text == b.text;
        }
        bool operator()(const Key& a, const KeyView& b) const { return (*this)(b, a); }
    };
    struct Entry
    {
        Key key;
        std::int64_t version = 0;
        std::shared_ptr<const std::string> body;
        [[nodiscard]] std::size_t size() const;
    };
    using Lru = std::list<Entry>; // most recently used first

    void dropLocked(Lru::iterator it);

    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    Lru m_lru;
    std::unordered_map<Key, Lru::iterator, Hash, Equal> m_index;
    std::size_t m_bytes = 0;
};

} // namespace domivo::server
