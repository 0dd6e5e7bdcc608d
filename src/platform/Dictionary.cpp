/*
 * Finds, stores and removes dictionary entries by turning a Variant key into a string, and renders
 * a Variant as readable text. Lookups and changes go through indexKey, so two keys mean the same
 * entry when their index strings match, while the map keeps the original key beside the value.
 * toString is a separate rendering that loses detail, so it cannot stand in for the index.
 */
#include "platform/Dictionary.h"

#include "platform/Text.h"

#include <cstdio>
#include <cstring>

namespace platform {

namespace {
// Joins several lambdas into one visitor. bool, the integers and double each have their own, so an
// exact match wins over a conversion between them.
template <typename... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

std::string raw(const void *p, std::size_t size)
{
    return std::string(static_cast<const char *>(p), size);
}
} // namespace

std::string Dictionary::indexKey(const Variant &key)
{
    // The leading letter comes from the variant's active type, so a 32-bit 1, a 64-bit 1 and true
    // stay three keys although each yields the text "1".
    const std::string kind(1, static_cast<char>('A' + key.value().index()));
    return kind + std::visit(Overloaded{
                                 [](std::monostate) { return std::string(); },
                                 [](Nil) { return std::string(); },
                                 [](bool v) { return std::string(v ? "1" : "0"); },
                                 [](std::int32_t v) { return std::to_string(v); },
                                 [](std::int64_t v) { return std::to_string(v); },
                                 [](double v) { return raw(&v, sizeof v); },
                                 [](const LocalDateTime &v) { return sqlDateTime(v); },
                                 [](const Text &v) { return text::caseFolded(v.bytes); },
                                 [](const Color &v) {
                                     return std::string{char(v.red), char(v.green), char(v.blue)};
                                 },
                                 [](const Bytes &v) { return raw(v.data(), v.size()); },
                                 [](const DictionaryPtr &v) {
                                     // A dictionary used as a key is compared by address, so two
                                     // with equal contents are different keys.
                                     const void *p = v.get();
                                     return raw(&p, sizeof p);
                                 },
                                 [](const FolderItem &v) { return v.path().string(); },
                             },
                             key.value());
}

const Variant &Dictionary::value(const Variant &key) const
{
    const Variant *found = m_map.find(indexKey(key));
    if (!found)
        throw KeyNotFoundException("no value under the key \"" + key.toString() + "\"");
    return *found;
}

const Variant &Dictionary::lookup(const Variant &key, const Variant &fallback) const
{
    const Variant *found = m_map.find(indexKey(key));
    // The result may be fallback itself, so fallback has to outlive the use of the returned
    // reference.
    return found ? *found : fallback;
}

void Dictionary::setValue(const Variant &key, Variant value)
{
    m_map.set(indexKey(key), key, std::move(value));
}

bool Dictionary::remove(const Variant &key)
{
    return m_map.remove(indexKey(key));
}

void Dictionary::clear()
{
    m_map.clear();
}

std::string Variant::toString() const
{
    return std::visit(
        Overloaded{
            [](std::monostate) { return std::string(); },
            [](Nil) { return std::string("nil"); },
            [](bool v) { return std::string(v ? "true" : "false"); },
            [](std::int32_t v) { return std::to_string(v); },
            [](std::int64_t v) { return std::to_string(v); },
            [](double v) {
                char buffer[32];
                // Fifteen significant digits show 0.1 as 0.1, but doubles that lie very close
                // together can share one text.
                std::snprintf(buffer, sizeof buffer, "%.15g", v);
                return std::string(buffer);
            },
            [](const LocalDateTime &v) { return sqlDateTime(v); },
            [](const Text &v) { return v.bytes; },
            [](const Color &v) {
                char buffer[16];
                // Red 255, green 128 and blue 0 give "&hFF8000".
                std::snprintf(buffer, sizeof buffer, "&h%02X%02X%02X", v.red, v.green, v.blue);
                return std::string(buffer);
            },
            [](const Bytes &v) { return std::string("<").append(std::to_string(v.size())).append(" bytes>"); },
            [](const DictionaryPtr &v) {
                // The entries are counted, not visited, so a dictionary that holds itself causes
                // no recursion here.
                return v ? "<dictionary of " + std::to_string(v->count()) + ">" : std::string("nil");
            },
            [](const FolderItem &v) { return v.path().string(); },
        },
        m_value);
}

} // namespace platform
