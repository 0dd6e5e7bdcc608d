#include "platform/Exceptions.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace platform {

std::vector<std::string> captureStack(int skip)
{
    // 128 frames reach well past the event loop from any handler of ours.
    constexpr int kMaxFrames = 128;
    void *frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    std::unique_ptr<char *, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);
    std::vector<std::string> result;
    if (!symbols)
        return result;
    for (int i = 1 + skip; i < count; ++i)
        result.emplace_back(symbols.get()[i]);
    return result;
}

RuntimeException::RuntimeException(const std::string &message, int errorNumber)
    : std::runtime_error(message), m_errorNumber(errorNumber), m_stack(captureStack(1))
{
}

ExceptionReport describeException(std::exception_ptr error)
{
    ExceptionReport report;
    try {
        std::rethrow_exception(error);
    } catch (const RuntimeException &e) {
        report = {e.typeName(), e.what(), e.stack()};
    } catch (const std::exception &e) {
        int status = 0;
        std::unique_ptr<char, decltype(&std::free)> name(
            abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
        // Where a standard exception was thrown is not recorded anywhere; the stack here would be
        // the reporter's own, which misleads more than it helps.
        report = {status == 0 && name ? name.get() : typeid(e).name(), e.what(), {}};
    } catch (...) {
        report = {"unknown exception", "", {}};
    }
    return report;
}

} // namespace platform
