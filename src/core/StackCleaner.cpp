/*
 * Each frame takes one of two paths, chosen by whether it holds a '%': encoded names are split
 * into name, return and parameter codes, native ones are demangled and cut apart at their
 * brackets. Both end in the same formatter, so the lines look alike. An empty string means the
 * frame is dropped, and CleanFrames leaves those out while keeping the order of the rest. The two
 * CleanStack overloads only supply the frames.
 */
#include "core/StackCleaner.h"

#include "platform/Text.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace core::StackCleaner {

namespace {

// Whole frame names of the start-up chain in the encoded form.
constexpr std::string_view kStartupFrames[] = {"_NewAppInstance", "_Main", "% main", "App._RegisterApp%%"};

// Native frames that are start-up, event-loop, threading or exception plumbing,
// not the program's own work. Frames without a C++ symbol (main, the C library,
// GLib) are dropped too.
constexpr std::string_view kPlumbingPrefixes[] = {
    "std::",
    "__gnu_cxx::",
    "platform::captureStack",
    "platform::describeException",
    "QEventLoop::",
    "QCoreApplication::exec",
    "QGuiApplication::exec",
    "QApplication::exec",
    "QCoreApplication::notifyInternal2",
    "QCoreApplication::sendEvent",
    "QCoreApplicationPrivate::",
    "QApplication::notify",
    "QApplicationPrivate::",
    "QGuiApplicationPrivate::",
    "QWindowSystemInterface::",
    "QEventDispatcher",
    "QObject::event",
    "QWidget::event",
    "QThread",
    "QMetaObject::activate",
    "QMetaCallEvent::",
    "QtPrivate::",
    "QTimer",
    "QSocketNotifier::",
};

// What the next character means to ParseParams: Code expects a type letter, the other states
// finish what an earlier letter began.
enum class State { Code, Signed, Unsigned, Float, ClassName, Array };

int digit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void removeAll(std::string &s, char c)
{
    std::erase(s, c);
}

bool opens(char c)
{
    return c == '(' || c == '<' || c == '[' || c == '{';
}
bool closes(char c)
{
    return c == ')' || c == '>' || c == ']' || c == '}';
}

// Splits at a separator that stands outside every bracket pair.
std::vector<std::string> splitTopLevel(std::string_view s, char separator)
{
    std::vector<std::string> parts;
    // All bracket kinds share one counter, and a closing bracket at depth 0 is ignored so that the
    // depth can't go negative. "map<int, char>, long" split at ',' gives "map<int, char>" and
    // "long".
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (opens(s[i]))
            ++depth;
        else if (closes(s[i]) && depth > 0)
            --depth;
        else if (s[i] == separator && depth == 0) {
            parts.push_back(text::trim(s.substr(start, i - start)));
            start = i + 1;
        }
    }
    parts.push_back(text::trim(s.substr(start)));
    return parts;
}

std::string line(const std::string &kind, const std::string &name, const std::vector<std::string> &params,
                 const std::string &returnText)
{
    std::string out = kind + " " + name;
    out += params.empty() ? "()" : "( " + text::join(params, ", ") + " )";
    if (!returnText.empty())
        out += " as " + returnText;
    return out;
}

std::string demangle(const std::string &symbol)
{
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free. A failure
    // gives an empty string, which the caller takes as a frame to drop.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string();
}

} // namespace

std::vector<std::string> ParseParams(std::string_view codes)
{
    std::vector<std::string> texts;
    // Array and byref codes stand before the type they modify, so each note keeps the index the
    // next text will get and is applied after the loop.
    std::vector<std::pair<std::size_t, int>> arrayNotes;
    std::vector<std::size_t> byrefNotes;
    std::string className;
    State state = State::Code;
    for (const char c : codes) {
        switch (state) {
        case State::Code:
            switch (lowerAscii(c)) {
            case 'i':
                state = State::Signed;
                break;
            case 'u':
                state = State::Unsigned;
                break;
            case 'f':
                state = State::Float;
                break;
            case 'o':
                state = State::ClassName;
                break;
            case 'a':
                state = State::Array;
                break;
            case 'b':
                texts.emplace_back("boolean");
                break;
            case 's':
                texts.emplace_back("string");
                break;
            case 'c':
                texts.emplace_back("color");
                break;
            case '&':
                byrefNotes.push_back(texts.size());
                break;
            default:
                break;
            }
            break;
        case State::Signed:
        case State::Unsigned:
            // The digit is a width in bytes: "i4" gives 8 * 4, "int32".
            texts.push_back((state == State::Signed ? "int" : "uint") + std::to_string(8 * digit(c)));
            state = State::Code;
            break;
        case State::Float:
            if (c == '4')
                texts.emplace_back("single");
            else if (c == '8')
                texts.emplace_back("double");
            state = State::Code;
            break;
        case State::ClassName:
            // Characters of a class name are taken as they are, case included, up to the first
            // '>'; the opening '<' is skipped.
            if (c == '>') {
                texts.push_back(std::move(className));
                className.clear();
                state = State::Code;
            } else if (c != '<') {
                className += c;
            }
            break;
        case State::Array:
            arrayNotes.emplace_back(texts.size(), digit(c));
            state = State::Code;
            break;
        }
    }
    // The number of commas is one less than the dimensions: "a2i4" gives "int32(,)". Arrays go
    // first, so "&a1s" reads "byref string()". The index test skips a modifier with no type after
    // it.
    for (const auto &[index, dimensions] : arrayNotes)
        if (index < texts.size())
            texts[index].append("(").append(dimensions > 1 ? dimensions - 1 : 0, ',').append(")");
    for (const std::size_t index : byrefNotes)
        if (index < texts.size())
            texts[index] = "byref " + texts[index];
    return texts;
}

// Marks inside the name change the wording of the line and are removed before it is formatted.
// "Track.Play%b%o<Track>i4" becomes "Function Track.Play( int32 ) as boolean".
std::string CleanMangledFunction(std::string_view frame)
{
    for (const auto startup : kStartupFrames)
        if (frame == startup)
            return {};
    const auto pieces = text::split(frame, "%");
    if (pieces.size() < 3)
        return {};
    std::string name = pieces[0];
    std::string returnText;
    if (!pieces[1].empty()) {
        const auto returns = ParseParams(pieces[1]);
        if (!returns.empty())
            returnText = returns.back();
    }
    auto params = ParseParams(pieces[2]);

    // A '$' marks the first parameter as the extended object, which stays visible. Without the
    // mark, a first parameter whose type equals the text before the name's first dot is taken as
    // the receiver and removed. This must run before the marks below, which prefix the last
    // parameter: when there is just one, it is also the first, and a prefix would spoil the
    // comparison.
    if (name.find('$') != std::string::npos) {
        if (!params.empty())
            params.front() = "extends " + params.front();
        removeAll(name, '$');
    } else if (!params.empty() && text::equalsIgnoreCase(params.front(), name.substr(0, name.find('.')))) {
        params.erase(params.begin());
    }
    if (name.find('=') != std::string::npos) {
        if (!params.empty())
            params.back() = "assigns " + params.back();
        removeAll(name, '=');
    }
    if (name.find('*') != std::string::npos) {
        if (!params.empty())
            params.back() = "paramarray " + params.back();
        removeAll(name, '*');
    }
    std::string kind = returnText.empty() ? "Sub" : "Function";
    // The '#' mark overrides the kind derived from the return type; a return type is still
    // printed.
    if (name.find('#') != std::string::npos) {
        kind = "Event";
        removeAll(name, '#');
    }
    return line(kind, name, params, returnText);
}

std::string CleanNativeFrame(std::string_view frame)
{
    // glibc writes "binary(symbol+0xoffset) [0xaddress]"; the symbol is empty for
    // functions that are not exported.
    const auto open = frame.find('(');
    // In "app(_ZN4core3fooEi+0x1f)" the symbol is the text between '(' and '+'. The ')' ends a
    // symbol written without an offset.
    const auto plus = frame.find_first_of("+)", open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || plus == std::string_view::npos || plus == open + 1)
        return {};
    std::string name = demangle(std::string(frame.substr(open + 1, plus - open - 1)));
    if (name.empty())
        return {};
    for (const auto prefix : kPlumbingPrefixes)
        if (name.starts_with(prefix))
            return {};
    // The constructors of our exception types (inherited ones included) capture
    // the stack.
    if (name.starts_with("platform::") && name.substr(0, name.find('(')).find("Exception::") != std::string::npos)
        return {};
    name = text::replaceAll(name, "[abi:cxx11]", "");
    // Left as they are, these round brackets could be mistaken for the parameter list of a name
    // that has none.
    name = text::replaceAll(name, "(anonymous namespace)", "{anonymous}");

    // The parameter list is the bracket pair that closes last; what follows it is
    // qualifiers.
    const auto close = name.rfind(')');
    if (close == std::string::npos)
        return line("Sub", name, {}, {});
    // Walks back from the last ')' to its partner, so brackets nested in a parameter are passed
    // over: "f(void (*)(int)) const" stops at the '(' after f. Reaching index 0 without a partner
    // returns before at can wrap round.
    std::size_t at = close;
    for (int depth = 0;; --at) {
        if (name[at] == ')')
            ++depth;
        else if (name[at] == '(' && --depth == 0)
            break;
        if (at == 0)
            return line("Sub", name, {}, {});
    }
    std::string head = name.substr(0, at);
    const std::string paramText = name.substr(at + 1, close - at - 1);
    std::vector<std::string> params;
    if (!paramText.empty() && paramText != "void")
        params = splitTopLevel(paramText, ',');

    // Templates are demangled with their return type in front: "int foo<int>(…)".
    std::string returnText;
    const auto words = splitTopLevel(head, ' ');
    if (words.size() > 1 && words[words.size() - 2] != "operator") {
        // For "int foo<int>" the last word has 8 of the 12 characters, so the first 4, trimmed,
        // are the return type "int". Blanks inside template arguments don't split.
        const auto split = head.size() - words.back().size();
        returnText = text::trim(std::string_view(head).substr(0, split));
        head = words.back();
    }
    return line(returnText.empty() ? "Sub" : "Function", head, params, returnText);
}

std::vector<std::string> CleanFrames(const std::vector<std::string> &frames)
{
    std::vector<std::string> lines;
    for (const auto &frame : frames) {
        std::string cleaned =
            frame.find('%') != std::string::npos ? CleanMangledFunction(frame) : CleanNativeFrame(frame);
        if (!cleaned.empty())
            lines.push_back(std::move(cleaned));
    }
    return lines;
}

std::vector<std::string> CleanStack(const platform::RuntimeException &exception)
{
    return CleanFrames(exception.stack());
}

std::vector<std::string> CleanStack(const platform::ExceptionReport &report)
{
    return CleanFrames(report.stack);
}

} // namespace core::StackCleaner
