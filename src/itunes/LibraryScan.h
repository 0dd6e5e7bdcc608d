#pragma once
// The key scan of the iTunes library text: each "<key>…</key>" in turn goes to the handler a
// tokenizer registered for it, which reads the value element that follows straight from the
// bytes. Tokenizers are immutable once built and the object being filled is a parameter, so
// one tokenizer serves any number of scans on any threads at once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace itunes {

// The failure record of a scan; Position counts from 1 at the section's first byte.
struct ParseError {
    std::string Message;
    std::int32_t Position = 0;
};

namespace GlobalCR {
// The line end of the library file.
inline constexpr std::string_view cr = "\n";
} // namespace GlobalCR

// XML's predefined entities and numeric character references replaced by what they denote;
// anything that is not a well-formed entity stays as written.
std::string DecodeHTMLEntities(std::string_view data);

// The value grabbers. Each starts right after a key's "</key>" and stays inside data: a value
// missing its tags reads as empty text, 0, or (for a Boolean) true.
namespace Grab {
// The bytes between the first ">" at or after valueStart and the next "<".
std::string_view String(std::string_view data, std::size_t valueStart);
// String's bytes as a decimal integer: optional blanks and sign, then digits; otherwise 0.
std::int64_t Integer(std::string_view data, std::size_t valueStart);
// String's bytes by the leading-number rule (text::leadingNumber).
double Double(std::string_view data, std::size_t valueStart);
// The name of the element after valueStart: False only for "false" in any letter case.
bool Boolean(std::string_view data, std::size_t valueStart);
} // namespace Grab

// A version number read from the library: the value when it fits in 32 bits, else 0.
std::int32_t int32OrZero(std::int64_t value);

// Lower-cases ASCII letters: key texts are ASCII, and keys match without regard to case.
std::string asciiLower(std::string_view s);

template <typename Target> class KeyTokenizer {
public:
    // A handler gets the object being filled, the scanned text, the key's first byte and
    // length, and the position right after "</key>" (all 0-based).
    using Handler = void (*)(Target &info, std::string_view data, std::size_t keyStart, std::size_t keyLength,
                             std::size_t valueStart);

    void TokenHandler(std::string_view key, Handler handler) { m_handlers[asciiLower(key)] = handler; }

    void ProcessToken(Target &info, std::string_view data, std::size_t keyStart, std::size_t keyLength,
                      std::size_t valueStart) const
    {
        if (keyLength == 0)
            return;
        const auto found = m_handlers.find(asciiLower(data.substr(keyStart, keyLength)));
        if (found != m_handlers.end())
            found->second(info, data, keyStart, keyLength, valueStart);
    }

private:
    std::unordered_map<std::string, Handler> m_handlers;
};

namespace detail {
struct KeySpan {
    std::size_t keyStart = 0, keyLength = 0, valueStart = 0;
};
// The next key at or after `from`; nullopt at the end of the text; a ParseError for a "<key>"
// without its "</key>".
struct NextKey {
    std::optional<KeySpan> key;
    std::optional<ParseError> error;
};
NextKey nextKey(std::string_view section, std::size_t from);
} // namespace detail

// Scans section and dispatches every key to tokens; nullopt when the whole text was scanned.
// Values stored before a failure stay stored.
template <typename Target>
std::optional<ParseError> ScanKeys(std::string_view section, const KeyTokenizer<Target> &tokens, Target &info)
{
    std::size_t from = 0;
    while (true) {
        const detail::NextKey next = detail::nextKey(section, from);
        if (next.error)
            return next.error;
        if (!next.key)
            return std::nullopt;
        tokens.ProcessToken(info, section, next.key->keyStart, next.key->keyLength, next.key->valueStart);
        // The byte right after "</key>" is passed over, as the library format always puts a
        // line end or a value element there.
        from = next.key->valueStart + 1;
    }
}

} // namespace itunes
