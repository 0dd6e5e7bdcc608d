#pragma once
// A read-only property list (binary or XML) held through libplist. The user's preference and
// library files are parsed from memory and never written back. Any thread; one owner.

#include "platform/Result.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace itunes {

class PropertyList {
public:
    // Parses bytes in either form. Anything that is not a property list is Damaged, and so is
    // one nested deeper than kMaxNesting: libplist builds and frees its tree by recursion, and a
    // file of a megabyte nested a hundred thousand levels deep would take the stack with it.
    // iTunes' own files nest fewer than ten levels.
    static platform::Result<PropertyList> parse(std::span<const std::uint8_t> bytes);
    static constexpr std::size_t kMaxNesting = 256;

    // Takes ownership of a tree built in memory (a new library).
    static PropertyList adopt(plist_t root);

    plist_t root() const { return m_root.get(); }

private:
    struct Free {
        void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
    };
    std::unique_ptr<void, Free> m_root;
};

// Typed reads of one node; nullopt when the node is absent or of another type.
plist_t dictItem(plist_t dict, const char *key);
std::optional<std::string> stringValue(plist_t node);
std::optional<std::int64_t> integerValue(plist_t node);
std::optional<std::vector<std::uint8_t>> dataValue(plist_t node);

// Calls fn(key, value) for each entry of a dictionary in order, until fn returns false.
template <typename Fn> void forEachEntry(plist_t dict, Fn fn)
{
    if (!dict || plist_get_node_type(dict) != PLIST_DICT)
        return;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dict, &it);
    while (true) {
        char *key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, it, &key, &value);
        if (!value) {
            free(key);
            break;
        }
        const bool more = fn(std::string(key ? key : ""), value);
        free(key);
        if (!more)
            break;
    }
    free(it);
}

} // namespace itunes
