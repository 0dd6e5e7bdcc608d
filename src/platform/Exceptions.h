#pragma once
// The exception types the program raises for bugs and for unwinding out of a parse or a stopped
// worker. Each captures the stack where it was made, so the unhandled-error road can log a
// readable stack (see core/StackCleaner). Expected failures are Results, not exceptions.

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// Raw frames of the current stack as the C library names them ("binary(mangled+0x1f) [0x…]"),
// innermost first, this function itself left out.
std::vector<std::string> captureStack(int skip = 0);

class RuntimeException : public std::runtime_error {
public:
    explicit RuntimeException(const std::string &message, int errorNumber = 0);

    int errorNumber() const { return m_errorNumber; }
    const std::vector<std::string> &stack() const { return m_stack; }
    // The class name as the logs and the vendor reports show it ("NilObjectException" …).
    virtual const char *typeName() const { return "RuntimeException"; }

private:
    int m_errorNumber;
    std::vector<std::string> m_stack;
};

#define VELISTRA_EXCEPTION(Name)                                                                                       \
    class Name : public RuntimeException {                                                                             \
    public:                                                                                                            \
        using RuntimeException::RuntimeException;                                                                      \
        const char *typeName() const override { return #Name; }                                                        \
    };

VELISTRA_EXCEPTION(NilObjectException)
VELISTRA_EXCEPTION(OutOfBoundsException)
VELISTRA_EXCEPTION(IOException)
VELISTRA_EXCEPTION(FunctionNotFoundException)
#undef VELISTRA_EXCEPTION

// Thrown at a cancellation point of a worker whose stop was requested; the thread body catches
// it and reports "stopped", which is not a failure.
class Stopped : public std::exception {
public:
    const char *what() const noexcept override { return "stopped"; }
};

// The name and the stack of any exception, for the unhandled-error road. Only the program's own
// exceptions know where they were made; for any other the stack is empty (not known).
struct ExceptionReport {
    std::string typeName;
    std::string message;
    std::vector<std::string> stack;
};
ExceptionReport describeException(std::exception_ptr error);

} // namespace platform
