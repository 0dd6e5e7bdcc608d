#pragma once
// The values XML-RPC parameters and results are held in: a small variant with the kinds the
// protocol knows (and a 64-bit integer, which it does not), plus the typed value `Pair`
// through which a caller picks the element written. Plain values; usable on any thread.

#include "platform/Clock.h"
#include "platform/InsertionOrderedMap.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace XMLRPC {

// A reply that does not have the form the protocol gives it: a date that is not a date, a
// number that is not a number, a struct member without a name, nesting too deep.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value that has no XML-RPC type (nil, a 64-bit integer, NaN) or a typed value whose
// type name and value do not fit together. Raised while a request is built.
class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A date and time of day in local time; no zone is written or read.
using DateTime = platform::LocalDateTime;

class Value;
struct Pair;
using Array = std::vector<Value>;

// An XML-RPC struct: members in insertion order; storing under a name already present (any
// letter case) replaces that member's value in place.
class Struct {
public:
    void set(std::string name, Value value);
    const Value *find(std::string_view name) const;
    std::size_t size() const { return m_members.size(); }
    bool empty() const { return m_members.empty(); }
    const std::string &nameAt(std::size_t i) const;
    const Value &valueAt(std::size_t i) const;

private:
    // Keyed by the case-folded name.
    platform::InsertionOrderedMap<std::string, Value> m_members;
};

class Value {
public:
    enum class Kind { Nil, Boolean, Integer, Integer64, Double, Date, String, Array, Struct, Typed };

    Value() = default;
    Value(bool v) : m_v(v) {}
    Value(std::int32_t v) : m_v(v) {}
    Value(std::int64_t v) : m_v(v) {}
    Value(double v) : m_v(v) {}
    Value(DateTime v) : m_v(v) {}
    Value(std::string v) : m_v(std::move(v)) {}
    Value(const char *v) : m_v(std::string(v)) {}
    Value(Array v) : m_v(std::move(v)) {}
    Value(Struct v) : m_v(std::move(v)) {}
    Value(Pair typed);

    Kind kind() const { return static_cast<Kind>(m_v.index()); }
    bool isNil() const { return kind() == Kind::Nil; }

    template <typename T> bool is() const { return std::holds_alternative<T>(m_v); }
    template <typename T> const T &as() const { return std::get<T>(m_v); } // throws std::bad_variant_access
    const Pair &typed() const;

    // Lenient readers for callers that want a kind and accept its neighbours: an integer for a
    // whole double and back, the fallback for anything else.
    std::string toText(std::string fallback = {}) const;
    bool toBoolean(bool fallback = false) const;
    double toDouble(double fallback = 0) const;

    friend bool operator==(const Value &, const Value &);

private:
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, DateTime, std::string, Array, Struct,
                 std::shared_ptr<const Pair>>
        m_v;
};

bool operator==(const Struct &, const Struct &);

// A typed value: the type name alone decides the element written and its text form.
struct Pair {
    std::string Left; // "array", "base64", "boolean", "dateTime.iso8601", "double", "int", "i4", "string", "struct"
    Value Right;
    friend bool operator==(const Pair &, const Pair &) = default;
};

// The type name for a plain value; empty when no XML-RPC type fits (nil, 64-bit integers,
// typed values).
std::string GuessType(const Value &value);
// A typed value as it is, anything else with its guessed type.
Pair VariantToPair(const Value &value);

// "2011-03-05T09:05:07Z" and "20110305T09:05:07.5+01:00" read as 2011-03-05 09:05:07 local.
// Anything after the seconds must be a fraction and/or a zone; fields out of the calendar's
// range and any other text throw DecodeError.
DateTime ParseISO8601(std::string_view text);
std::string FormatISO8601(const DateTime &date); // 20110305T09:05:07
std::string ZeroPad(std::int32_t number, std::int32_t width);

// "-#.####################": at most 20 decimals, trailing zeros dropped, a digit always before
// the point, no exponent; 0 → "0", 0.5 → "0.5", 4096 → "4096". NaN and infinities throw TypeError.
std::string FormatDouble(double value);

} // namespace XMLRPC
