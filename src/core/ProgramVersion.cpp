/*
 * Parsing peels a string_view from the front: the reading helpers remove what they consumed, so
 * the view stands at the next unread character. A text is accepted only when nothing is left at
 * the end. An offered version goes through the same parser before it is compared, and the two
 * writers turn the fields back into text.
 */
#include "core/ProgramVersion.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace core {

namespace {

// Version fields are small; anything longer is not a version of ours.
constexpr std::size_t kMaxDigits = 6;

// Takes a run of one to six digits off the front of rest. On failure neither rest nor value
// changes, which lets parse treat the number after a stage word as optional. The cap also keeps
// the value, at most 999999, within int, so the conversion result needs no check.
bool readNumber(std::string_view &rest, int &value)
{
    std::size_t n = 0;
    while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n])))
        ++n;
    if (n == 0 || n > kMaxDigits)
        return false;
    std::from_chars(rest.data(), rest.data() + n, value);
    rest.remove_prefix(n);
    return true;
}

void skipBlanks(std::string_view &rest)
{
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
        rest.remove_prefix(1);
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The stage word and its abbreviations, as the program's version texts spell them.
std::optional<ProgramVersion::Stage> stageNamed(std::string_view word)
{
    using S = ProgramVersion::Stage;
    const std::string w = lower(word);
    if (w == "d" || w == "dev" || w == "development")
        return S::Development;
    if (w == "a" || w == "alpha")
        return S::Alpha;
    if (w == "b" || w == "beta")
        return S::Beta;
    if (w == "r" || w == "f" || w == "fc" || w == "release" || w == "final")
        return S::Final;
    return std::nullopt;
}

const char *stageText(ProgramVersion::Stage stage)
{
    switch (stage) {
    case ProgramVersion::Stage::Development:
        return "d";
    case ProgramVersion::Stage::Alpha:
        return "a";
    case ProgramVersion::Stage::Beta:
        return "b";
    case ProgramVersion::Stage::Final:
        break;
    }
    // The blanks are part of the text: "10.2" and build 1 join to "10.2 Release 1".
    return " Release ";
}

} // namespace

std::optional<ProgramVersion> ProgramVersion::parse(std::string_view text)
{
    std::string_view rest = text;
    skipBlanks(rest);
    int fields[4] = {0, 0, 0, 0};
    int count = 0;
    // A number must follow each dot taken here, so "10.2." is refused. "10.2b2" leaves the loop
    // with count 2 and "b2" unread.
    while (count < 4) {
        if (!readNumber(rest, fields[count]))
            return std::nullopt;
        ++count;
        if (rest.empty() || rest.front() != '.')
            break;
        rest.remove_prefix(1);
    }
    ProgramVersion v;
    v.major = fields[0];
    v.minor = fields[1];
    v.bug = fields[2];
    if (count == 4) {
        v.build = fields[3]; // "10.2.0.1": the fourth field counts final builds
    } else {
        // With fewer than four fields a stage word may follow, with or without blanks before it.
        // Without one, "10.2" keeps the defaults and becomes final build 0, which ranks below
        // "10.2 Release 1".
        skipBlanks(rest);
        std::size_t n = 0;
        while (n < rest.size() && std::isalpha(static_cast<unsigned char>(rest[n])))
            ++n;
        if (n > 0) {
            const auto stage = stageNamed(rest.substr(0, n));
            if (!stage)
                return std::nullopt;
            v.stage = *stage;
            rest.remove_prefix(n);
            skipBlanks(rest);
            // "10.3 Release" names the stage's first build; anything else left over is refused
            // below.
            if (!readNumber(rest, v.build))
                v.build = 0;
        }
    }
    skipBlanks(rest);
    if (!rest.empty())
        return std::nullopt;
    return v;
}

std::string ProgramVersion::text() const
{
    std::string out = std::to_string(major) + "." + std::to_string(minor);
    if (bug != 0)
        out.append(".").append(std::to_string(bug));
    return out + stageText(stage) + std::to_string(build);
}

std::string ProgramVersion::dotted() const
{
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(bug) + "." +
           std::to_string(build);
}

bool isNewerVersion(std::string_view offered, const ProgramVersion &running)
{
    const auto version = ProgramVersion::parse(offered);
    // An empty optional stops the test before it is dereferenced.
    return version && *version > running;
}

} // namespace core
