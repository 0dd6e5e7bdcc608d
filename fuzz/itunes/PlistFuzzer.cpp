// Feeds arbitrary bytes, binary or XML, to the property-list road of the host's iTunes files:
// the preferences (the alias of the library's folder) and the library read as a property list.
// Nothing may crash, and nothing read may nest deeper than the bound the reader promises.

#include "itunes/AliasRecord.h"
#include "itunes/PropertyList.h"
#include "itunes/iTunesClass.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

namespace {

// The depth of a tree libplist built, walked without recursion.
std::size_t depthOf(plist_t root)
{
    std::size_t deepest = 0;
    std::vector<std::pair<plist_t, std::size_t>> pending = {{root, 1}};
    while (!pending.empty()) {
        const plist_t node = pending.back().first;
        const std::size_t depth = pending.back().second;
        pending.pop_back();
        deepest = std::max(deepest, depth);
        if (plist_get_node_type(node) == PLIST_ARRAY) {
            for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i)
                pending.emplace_back(plist_array_get_item(node, i), depth + 1);
        } else if (plist_get_node_type(node) == PLIST_DICT) {
            itunes::forEachEntry(node, [&](const std::string &, plist_t value) {
                pending.emplace_back(value, depth + 1);
                return true;
            });
        }
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules("*.info=false\n*.debug=false\n*.warning=false");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto list = itunes::PropertyList::parse(bytes); list.ok()) {
        if (depthOf(list->root()) > itunes::PropertyList::kMaxNesting + 1)
            std::abort();
        if (const auto alias = itunes::dataValue(itunes::dictItem(list->root(), "alis:1:iTunes Library Location")))
            if (auto record = itunes::AliasRecord::parse(*alias); record.ok())
                (void)record->targetPath();
    }
    (void)itunes::iTunesClass::fromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return 0;
}
