#pragma once
// An insertion-ordered map of Variant keys to Variant values. Text keys are
// compared without regard to case ("Eula" and "EULA" are one key, which keeps
// the spelling of its first setting); other keys by kind and value. Replacing a
// value keeps the entry's place. Not synchronised: one owner changes it.

#include "platform/Exceptions.h"
#include "platform/InsertionOrderedMap.h"
#include "platform/Variant.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class KeyNotFoundException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
    const char *typeName() const override { return "KeyNotFoundException"; }
};

class Dictionary {
public:
    using Entry = std::pair<Variant, Variant>;

    static DictionaryPtr create() { return std::make_shared<Dictionary>(); }

    std::size_t count() const { return m_map.size(); }
    bool empty() const { return m_map.empty(); }
    bool hasKey(const Variant &key) const { return m_map.contains(indexKey(key)); }
    // The value under key; throws KeyNotFoundException when there is none.
    const Variant &value(const Variant &key) const;
    const Variant &lookup(const Variant &key, const Variant &fallback) const;
    void setValue(const Variant &key, Variant value);
    bool remove(const Variant &key);
    void clear();

    const std::vector<Entry> &entries() const { return m_map.entries(); }

private:
    // Texts fold case, other kinds keep their value, so the index matches the
    // comparison rule.
    static std::string indexKey(const Variant &key);

    InsertionOrderedMap<Variant, Variant> m_map;
};

} // namespace platform
