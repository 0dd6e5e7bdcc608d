#pragma once
// How workers reach the GUI thread, and the one guard every handler runs inside.
//
// post(fn) queues fn on the GUI thread, in order; with a context object it is dropped when the
// context is gone. call(fn) runs fn on the GUI thread and waits for it (a question to the user
// from a worker); called on the GUI thread it runs fn at once. guard(fn) runs fn and hands any
// escaped exception to the unhandled-error handler, so the program goes on.

#include <QObject>

#include <atomic>
#include <exception>
#include <functional>
#include <future>
#include <thread>
#include <type_traits>

namespace ui {

using UnhandledHandler = std::function<void(std::exception_ptr)>;

// The application's unhandled-error road; set once at start-up. Without one, escaped
// exceptions are written to stderr.
void setUnhandledHandler(UnhandledHandler handler);
void reportUnhandled(std::exception_ptr error) noexcept;

// Runs fn; an exception that escapes goes to the unhandled-error road and guard returns false.
bool guard(const std::function<void()> &fn) noexcept;

bool isGuiThread();
void assertGuiThread();
void assertWorkerThread();

void post(std::function<void()> fn);
void post(QObject *context, std::function<void()> fn);

template <typename F>
auto call(F &&fn) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    if (isGuiThread())
        return fn();
    std::packaged_task<R()> task(std::forward<F>(fn));
    auto future = task.get_future();
    post([&task] { task(); });
    return future.get();  // rethrows on the worker what the GUI side threw
}

// A worker thread with a stop request. The body runs inside the guard; a Stopped exception
// thrown by checkStop() ends it quietly. Destruction requests stop and joins.
class Worker {
public:
    Worker() = default;
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    void start(std::function<void(Worker &)> body);
    void requestStop() { m_stop.store(true); }
    bool stopRequested() const { return m_stop.load(); }
    // A cancellation point: throws platform::Stopped when stop was requested.
    void checkStop() const;
    void join();
    bool running() const { return m_running.load(); }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
};

} // namespace ui
