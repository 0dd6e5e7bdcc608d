#include "platform/Dictionary.h"

#include <QString>

#include <cstdio>
#include <cstring>

namespace platform {

namespace {
template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

std::string raw(const void *p, std::size_t size)
{
    return std::string(static_cast<const char *>(p), size);
}
}  // namespace

std::string Dictionary::indexKey(const Variant &key)
{
    const std::string kind(1, static_cast<char>('A' + key.value().index()));
    return kind +
           std::visit(
               Overloaded{
                   [](std::monostate) { return std::string(); },
                   [](Nil) { return std::string(); },
                   [](bool v) { return std::string(v ? "1" : "0"); },
                   [](std::int32_t v) { return std::to_string(v); },
                   [](std::int64_t v) { return std::to_string(v); },
                   [](double v) { return raw(&v, sizeof v); },
                   [](const LocalDateTime &v) { return sqlDateTime(v); },
                   [](const Text &v) {
                       const QString folded =
                           QString::fromUtf8(v.bytes.data(), static_cast<qsizetype>(v.bytes.size())).toCaseFolded();
                       const QByteArray utf8 = folded.toUtf8();
                       return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
                   },
                   [](const Color &v) {
                       return std::string{char(v.red), char(v.green), char(v.blue)};
                   },
                   [](const Bytes &v) { return raw(v.data(), v.size()); },
                   [](const DictionaryPtr &v) {
                       const void *p = v.get();
                       return raw(&p, sizeof p);
                   },
                   [](const FolderItem &v) { return v.path().string(); },
               },
               key.value());
}

const Variant &Dictionary::value(const Variant &key) const
{
    const auto it = m_index.find(indexKey(key));
    if (it == m_index.end())
        throw KeyNotFoundException("no value under the key \"" + key.toString() + "\"");
    return m_entries[it->second].second;
}

const Variant &Dictionary::lookup(const Variant &key, const Variant &fallback) const
{
    const auto it = m_index.find(indexKey(key));
    return it == m_index.end() ? fallback : m_entries[it->second].second;
}

void Dictionary::setValue(const Variant &key, Variant value)
{
    const auto [it, inserted] = m_index.try_emplace(indexKey(key), m_entries.size());
    if (inserted)
        m_entries.emplace_back(key, std::move(value));
    else
        m_entries[it->second].second = std::move(value);
}

bool Dictionary::remove(const Variant &key)
{
    const auto it = m_index.find(indexKey(key));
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

void Dictionary::clear()
{
    m_entries.clear();
    m_index.clear();
}

std::string Variant::toString() const
{
    return std::visit(Overloaded{
                          [](std::monostate) { return std::string(); },
                          [](Nil) { return std::string("nil"); },
                          [](bool v) { return std::string(v ? "true" : "false"); },
                          [](std::int32_t v) { return std::to_string(v); },
                          [](std::int64_t v) { return std::to_string(v); },
                          [](double v) {
                              char buffer[32];
                              std::snprintf(buffer, sizeof buffer, "%.15g", v);
                              return std::string(buffer);
                          },
                          [](const LocalDateTime &v) { return sqlDateTime(v); },
                          [](const Text &v) { return v.bytes; },
                          [](const Color &v) {
                              char buffer[16];
                              std::snprintf(buffer, sizeof buffer, "&h%02X%02X%02X", v.red, v.green, v.blue);
                              return std::string(buffer);
                          },
                          [](const Bytes &v) { return "<" + std::to_string(v.size()) + " bytes>"; },
                          [](const DictionaryPtr &v) {
                              return v ? "<dictionary of " + std::to_string(v->count()) + ">" : std::string("nil");
                          },
                          [](const FolderItem &v) { return v.path().string(); },
                      },
                      m_value);
}

}  // namespace platform
