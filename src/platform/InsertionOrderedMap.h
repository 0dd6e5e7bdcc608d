#pragma once
// A map that keeps its entries in the order they were first stored, with keys that meet under
// an index key the owner derives (a case-folded text, say): storing under a key already present
// replaces that entry's value in place and keeps the key's first spelling. Lookups are by hash,
// so a map of many entries is filled and read in linear time. Not synchronised: one owner
// changes it.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

template <typename Key, typename Value> class InsertionOrderedMap {
public:
    using Entry = std::pair<Key, Value>;

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const std::vector<Entry> &entries() const { return m_entries; }
    bool contains(const std::string &indexKey) const { return m_index.count(indexKey) != 0; }

    const Value *find(const std::string &indexKey) const
    {
        const auto it = m_index.find(indexKey);
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }

    void set(std::string indexKey, Key key, Value value)
    {
        const auto [it, inserted] = m_index.try_emplace(std::move(indexKey), m_entries.size());
        if (inserted)
            m_entries.emplace_back(std::move(key), std::move(value));
        else
            m_entries[it->second].second = std::move(value);
    }

    bool remove(const std::string &indexKey)
    {
        const auto it = m_index.find(indexKey);
        if (it == m_index.end())
            return false;
        const std::size_t at = it->second;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(at));
        m_index.erase(it);
        for (auto &[name, position] : m_index)
            if (position > at)
                --position;
        return true;
    }

    void clear()
    {
        m_entries.clear();
        m_index.clear();
    }

private:
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::size_t> m_index;
};

} // namespace platform
