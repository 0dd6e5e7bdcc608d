#pragma once
// Expected failures travel as values: a Result holds either the value or an Error saying what
// went wrong and where. Small on purpose, so it can give way to std::expected later.

#include <cerrno>
#include <string>
#include <utility>
#include <variant>

namespace platform {

struct Error {
    enum class Code {
        Failed,      // generic failure; the message says more
        NotFound,    // a file, key, device or handler that is not there
        Io,          // the operating system refused a read or write
        Damaged,     // input that does not have the expected form
        Refused,     // input rejected on purpose (unsafe path, size ceiling, bad signature)
        Stopped,     // the user or the program asked the job to stop
        Unavailable, // a service, backend or library that is not present
        Timeout,
        Exists, // the name is taken and the rule says never replace
        Full,   // the destination has no room left (ENOSPC, EDQUOT): later writes there fail too
    };

    Code code = Code::Failed;
    std::string message; // for the log; user-facing words are written by the page that shows them
    std::string where;   // file, device, offset or call the failure belongs to

    std::string describe() const { return where.empty() ? message : message + " (" + where + ")"; }
};

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T &value() & { return std::get<0>(m_state); }
    const T &value() const & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    T &operator*() & { return value(); }

    const Error &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, Error> m_state;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return m_error; }

private:
    Error m_error;
    bool m_failed = false;
};

inline Error makeError(Error::Code code, std::string message, std::string where = {})
{
    return Error{code, std::move(message), std::move(where)};
}

// The code for a failed write or placing: Full when the file system has no room left, else Io.
inline Error::Code writeErrorCode(int err)
{
    return err == ENOSPC || err == EDQUOT ? Error::Code::Full : Error::Code::Io;
}

} // namespace platform
