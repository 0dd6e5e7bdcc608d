/*
 * Checks handler text in one pass over its lines and returns a table of the handlers found. An
 * empty `current` means the scan stands between handlers, where only an "on" line is accepted;
 * otherwise it is inside one, and `blocks` holds the open tell and if blocks, innermost last.
 * Statements that open or close nothing are passed over unread, since StandInHost runs its own
 * code for each handler name. The first error ends the pass.
 */
#include "itunes_host/ScriptCompiler.h"

#include "itunes/LibraryScan.h"
#include "platform/Text.h"

#include <vector>

namespace itunes_host {

using platform::Error;

namespace {

// ASCII letters, digits and underscore, not starting with a digit; an empty name fails.
bool isIdentifier(const std::string &s)
{
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    for (const char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

Error compileError(const std::string &what, std::size_t line)
{
    return platform::makeError(Error::Code::Damaged, "compile error: " + what, "line " + std::to_string(line));
}

} // namespace

const HandlerTable &knownHandlers()
{
    // Keys must be lower case, because both the compiler and the script look names up in that
    // form. StandInHost::runLocked indexes its parameters by these counts, so a new handler needs
    // an entry here and a branch there.
    static const HandlerTable table = {
        {"deletetrack", 1},    {"rating", 1},         {"setrating", 2},
        {"setplayedcount", 2}, {"reveal", 1},         {"addtracktoplaylist", 2},
        {"deleteplaylist", 1}, {"createplaylist", 1}, {"deletealltracksfromplaylist", 1},
        {"importtrack", 1},    {"returnfilepath", 1}, {"isprocessrunning", 1},
        {"killprocess", 1},
    };
    return table;
}

platform::Result<HandlerTable> compileHandlers(const std::string &source)
{
    // Lines are separated by carriage returns, as the handler texts are joined; line feeds
    // are accepted too.
    const std::vector<std::string> lines = text::split(text::replaceAll(source, "\r\n", "\r"), "\r");
    HandlerTable defined;
    std::string current;             // the handler being read, empty between handlers
    std::vector<std::string> blocks; // open "tell" and "if" blocks inside it
    std::size_t number = 0;
    for (const std::string &raw : lines) {
        ++number;
        // Pieces parted by a line feed share the number of their carriage-return line.
        for (const std::string &line : text::split(raw, "\n")) {
            const std::string trimmed = text::trim(line);
            if (trimmed.empty())
                continue;
            const std::string lower = itunes::asciiLower(trimmed);
            if (current.empty()) {
                const auto open = trimmed.find('(');
                if (lower.rfind("on ", 0) != 0 || open == std::string::npos || trimmed.back() != ')')
                    return compileError("expected \"on\" and a handler", number);
                // For "on setRating(trackId, value)" the bracket is at 12, so nine characters from
                // 3 give "setrating", and the inner text yields a count of 2. The tests above
                // guarantee that neither length goes below zero.
                const std::string name = itunes::asciiLower(text::trim(trimmed.substr(3, open - 3)));
                const std::string inner = trimmed.substr(open + 1, trimmed.size() - open - 2);
                std::size_t count = 0;
                if (!text::trim(inner).empty())
                    for (const std::string &parameter : text::split(inner, ",")) {
                        if (!isIdentifier(text::trim(parameter)))
                            return compileError("bad parameter of " + name, number);
                        ++count;
                    }
                if (!isIdentifier(name) || defined.count(name))
                    return compileError("bad or repeated handler name " + name, number);
                const auto known = knownHandlers().find(name);
                if (known == knownHandlers().end() || known->second != count)
                    return compileError("no handler " + name + " with " + std::to_string(count) + " parameters",
                                        number);
                current = name;
                defined[name] = count;
            } else if (lower.rfind("end", 0) == 0 && (lower.size() == 3 || lower[3] == ' ')) {
                // A bare "end" closes the innermost block but not the handler, which needs its own
                // name and no block left open.
                const std::string what = text::trim(lower.substr(3));
                if (what == current && blocks.empty()) {
                    current.clear();
                } else if (!blocks.empty() && (what == blocks.back() || what.empty())) {
                    blocks.pop_back();
                } else {
                    return compileError("unexpected \"" + trimmed + "\"", number);
                }
            } else if (lower.rfind("tell ", 0) == 0 && lower.find(" to ") == std::string::npos) {
                // With " to " on the line it is a one-line tell, which has no "end".
                blocks.push_back("tell");
            } else if (lower.rfind("if ", 0) == 0 && lower.size() > 5 && lower.ends_with(" then")) {
                // Text after "then" makes it a one-line if, which opens no block.
                blocks.push_back("if");
            } else if (lower == "else" && (blocks.empty() || blocks.back() != "if")) {
                return compileError("\"else\" outside an if block", number);
            }
        }
    }
    if (!current.empty())
        return compileError("handler " + current + " has no end", number);
    return defined;
}

} // namespace itunes_host
