#include "itunes/PropertyList.h"

#include <limits>

namespace itunes {

using platform::Error;
using platform::Result;

Result<PropertyList> PropertyList::parse(std::span<const std::uint8_t> bytes)
{
    // libplist takes a 32-bit length; a larger input cannot be a property list we read.
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return platform::makeError(Error::Code::Damaged, "not a property list (size)");
    plist_t node = nullptr;
    plist_from_memory(reinterpret_cast<const char *>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                      &node);
    if (!node)
        return platform::makeError(Error::Code::Damaged, "not a property list");
    PropertyList list;
    list.m_root.reset(node);
    return list;
}

PropertyList PropertyList::adopt(plist_t root)
{
    PropertyList list;
    list.m_root.reset(root);
    return list;
}

plist_t dictItem(plist_t dict, const char *key)
{
    if (!dict || plist_get_node_type(dict) != PLIST_DICT)
        return nullptr;
    return plist_dict_get_item(dict, key);
}

std::optional<std::string> stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    std::uint64_t length = 0;
    const char *text = plist_get_string_ptr(node, &length);
    return text ? std::string(text, length) : std::string();
}

std::optional<std::int64_t> integerValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_UINT)
        return std::nullopt;
    std::uint64_t value = 0;
    plist_get_uint_val(node, &value);
    // libplist keeps negative integers in two's complement.
    return static_cast<std::int64_t>(value);
}

std::optional<std::vector<std::uint8_t>> dataValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_DATA)
        return std::nullopt;
    std::uint64_t length = 0;
    const char *data = plist_get_data_ptr(node, &length);
    const auto *begin = reinterpret_cast<const std::uint8_t *>(data);
    return data ? std::vector<std::uint8_t>(begin, begin + length) : std::vector<std::uint8_t>();
}

} // namespace itunes
