#include "itunes/PropertyList.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

namespace itunes {

using platform::Error;
using platform::Result;

namespace {

// Nesting of an XML property list, counted over its elements without building anything:
// comments, declarations and processing instructions are skipped, quoted attribute values may
// hold any character. The count runs over well-formed and damaged text alike; what is not a
// property list is left for libplist to refuse.
bool xmlNestsTooDeep(std::string_view text)
{
    std::size_t depth = 0;
    std::size_t i = 0;
    const auto skipPast = [&](std::string_view end) {
        const std::size_t at = text.find(end, i);
        i = at == std::string_view::npos ? text.size() : at + end.size();
    };
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            i += 4;
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i += 9;
            skipPast("]]>");
        } else if (rest.starts_with("<!") || rest.starts_with("<?")) {
            i += 2;
            skipPast(">");
        } else if (rest.starts_with("</")) {
            if (depth > 0)
                --depth;
            i += 2;
            skipPast(">");
        } else {
            // A start tag: find its end outside quotes; "/>" closes it at once.
            char quote = 0;
            char previous = 0;
            std::size_t j = i + 1;
            for (; j < text.size(); ++j) {
                const char c = text[j];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
                if (!quote && c != '>' && c != ' ' && c != '\t' && c != '\r' && c != '\n')
                    previous = c;
            }
            if (j >= text.size())
                break; // an unfinished tag opens nothing
            if (previous != '/' && ++depth > PropertyList::kMaxNesting)
                return true;
            i = j + 1;
        }
    }
    return false;
}

// Nesting of a binary property list ("bplist00"), walked over its object table without
// recursion. Objects name their children by index, so one object may be reached many times:
// each object's depth is worked out once. A cycle or a table that does not hold together counts
// as too deep as well (libplist would refuse such a file, after building part of it).
class BinaryNesting {
public:
    explicit BinaryNesting(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool tooDeep()
    {
        constexpr std::size_t kHeader = 8, kTrailer = 32;
        if (m_bytes.size() < kHeader + kTrailer)
            return false; // too short to hold anything; libplist refuses it as it is
        const std::size_t trailer = m_bytes.size() - kTrailer;
        m_offsetSize = m_bytes[trailer + 6];
        m_refSize = m_bytes[trailer + 7];
        const std::uint64_t objects = be(trailer + 8, 8);
        const std::uint64_t root = be(trailer + 16, 8);
        m_tableOffset = be(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || objects == 0 || root >= objects ||
            m_tableOffset < kHeader || m_tableOffset > trailer || objects > (trailer - m_tableOffset) / m_offsetSize)
            return false; // no object table: libplist refuses before it builds anything
        m_objectsEnd = m_tableOffset;
        m_depth.assign(static_cast<std::size_t>(objects), kUnknown);
        return depthOf(root) > PropertyList::kMaxNesting;
    }

private:
    static constexpr std::uint16_t kUnknown = 0, kOnPath = 0xFFFF;
    static constexpr std::size_t kBroken = PropertyList::kMaxNesting + 1;

    struct Container {
        std::uint64_t firstRef = 0; // file offset of the first child reference
        std::uint64_t refCount = 0; // keys and values of a dictionary both count
        std::uint64_t keyCount = 0; // a dictionary's keys come first: that many references
    };
    struct Frame {
        std::uint64_t object;
        Container children;
        std::uint64_t next = 0;
        std::size_t deepestChild = 0;
    };

    std::uint64_t be(std::uint64_t offset, std::size_t size) const
    {
        std::uint64_t value = 0;
        for (std::size_t k = 0; k < size; ++k)
            value = (value << 8) | m_bytes[static_cast<std::size_t>(offset) + k];
        return value;
    }

    // The object's children, or nullopt for a leaf; Broken when the object does not fit.
    std::optional<Container> containerAt(std::uint64_t object, bool &broken) const
    {
        const std::uint64_t offset = be(m_tableOffset + object * m_offsetSize, m_offsetSize);
        if (offset < 8 || offset >= m_objectsEnd) {
            broken = true;
            return std::nullopt;
        }
        const std::uint8_t marker = m_bytes[static_cast<std::size_t>(offset)];
        const std::uint8_t type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD)
            return std::nullopt;
        std::uint64_t count = marker & 0x0F;
        std::uint64_t at = offset + 1;
        if (count == 0x0F) {
            // The count follows as an integer object: 0x1n and 2^n big-endian bytes.
            if (at >= m_objectsEnd || (m_bytes[static_cast<std::size_t>(at)] & 0xF0) != 0x10) {
                broken = true;
                return std::nullopt;
            }
            const std::size_t size = std::size_t{1} << (m_bytes[static_cast<std::size_t>(at)] & 0x0F);
            if (size > 8 || at + 1 + size > m_objectsEnd) {
                broken = true;
                return std::nullopt;
            }
            count = be(at + 1, size);
            at += 1 + size;
        }
        const std::uint64_t refs = type == 0xD ? count * 2 : count;
        if (count > m_objectsEnd || refs > (m_objectsEnd - at) / m_refSize) {
            broken = true;
            return std::nullopt;
        }
        return Container{at, refs, type == 0xD ? count : 0};
    }

    // Whether the object is a string (ASCII or UTF-16) without a NUL in it, the only thing a
    // dictionary key may be: libplist asserts on any other key when the dictionary is walked.
    bool isKeyString(std::uint64_t object) const
    {
        const std::uint64_t offset = be(m_tableOffset + object * m_offsetSize, m_offsetSize);
        if (offset < 8 || offset >= m_objectsEnd)
            return false;
        const std::uint8_t marker = m_bytes[static_cast<std::size_t>(offset)];
        const std::uint8_t type = marker >> 4;
        if (type != 0x5 && type != 0x6)
            return false;
        std::uint64_t count = marker & 0x0F;
        std::uint64_t at = offset + 1;
        if (count == 0x0F) {
            if (at >= m_objectsEnd || (m_bytes[static_cast<std::size_t>(at)] & 0xF0) != 0x10)
                return false;
            const std::size_t size = std::size_t{1} << (m_bytes[static_cast<std::size_t>(at)] & 0x0F);
            if (size > 8 || at + 1 + size > m_objectsEnd)
                return false;
            count = be(at + 1, size);
            at += 1 + size;
        }
        const std::uint64_t unit = type == 0x6 ? 2 : 1;
        if (count > (m_objectsEnd - at) / unit)
            return false;
        for (std::uint64_t k = 0; k < count; ++k) {
            if (be(at + k * unit, static_cast<std::size_t>(unit)) == 0)
                return false;
        }
        return true;
    }

    // Depth of the tree below root (a leaf is 1), or more than PropertyList::kMaxNesting when that is passed.
    std::size_t depthOf(std::uint64_t root)
    {
        std::vector<Frame> path;
        bool broken = false;
        const auto enter = [&](std::uint64_t object) -> std::optional<std::size_t> {
            // The depth when known at once (a leaf, a finished object); otherwise pushes a frame.
            std::uint16_t &known = m_depth[static_cast<std::size_t>(object)];
            if (known == kOnPath)
                return kBroken; // a cycle
            if (known != kUnknown)
                return known;
            const auto children = containerAt(object, broken);
            if (broken)
                return kBroken;
            if (!children || children->refCount == 0)
                return known = 1;
            if (path.size() >= PropertyList::kMaxNesting)
                return kBroken;
            known = kOnPath;
            path.push_back({object, *children});
            return std::nullopt;
        };
        std::size_t result = 0;
        if (const auto depth = enter(root))
            return *depth;
        while (!path.empty()) {
            Frame &top = path.back();
            if (top.next == top.children.refCount) {
                const std::size_t depth = top.deepestChild + 1;
                m_depth[static_cast<std::size_t>(top.object)] = static_cast<std::uint16_t>(depth);
                path.pop_back();
                if (path.empty())
                    result = depth;
                else
                    path.back().deepestChild = std::max(path.back().deepestChild, depth);
                continue;
            }
            const std::uint64_t child = be(top.children.firstRef + top.next * m_refSize, m_refSize);
            ++top.next;
            if (child >= m_depth.size())
                return kBroken;
            if (top.next <= top.children.keyCount && !isKeyString(child))
                return kBroken;
            const auto depth = enter(child);
            if (!depth)
                continue;
            if (*depth > PropertyList::kMaxNesting)
                return kBroken;
            path.back().deepestChild = std::max(path.back().deepestChild, *depth);
        }
        return result;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offsetSize = 0;
    std::size_t m_refSize = 0;
    std::uint64_t m_tableOffset = 0;
    std::uint64_t m_objectsEnd = 0;
    std::vector<std::uint16_t> m_depth;
};

bool nestsTooDeep(std::span<const std::uint8_t> bytes)
{
    // libplist reads exactly these as binary and everything else as XML; so does the check.
    constexpr std::string_view kBinaryMagic = "bplist00";
    const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    if (text.starts_with(kBinaryMagic))
        return BinaryNesting(bytes).tooDeep();
    return xmlNestsTooDeep(text);
}

} // namespace

Result<PropertyList> PropertyList::parse(std::span<const std::uint8_t> bytes)
{
    // libplist takes a 32-bit length; a larger input cannot be a property list we read.
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return platform::makeError(Error::Code::Damaged, "not a property list (size)");
    if (nestsTooDeep(bytes))
        return platform::makeError(Error::Code::Damaged, "not a property list (nested too deeply)");
    plist_t node = nullptr;
    plist_from_memory(reinterpret_cast<const char *>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &node);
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
