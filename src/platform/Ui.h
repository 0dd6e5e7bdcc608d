#pragma once
// How workers reach the GUI thread, and the one guard every handler runs inside.
//
// post(fn) queues fn on the GUI thread, in order; with a context object it is dropped when the
// context is gone. call(fn) runs fn on the GUI thread and waits for it (a question to the user
// from a worker); called on the GUI thread it runs fn at once. guard(fn) runs fn and hands any
// escaped exception to the unhandled-error handler, so the program goes on.

#include "platform/Exceptions.h"
#include "platform/StopFlag.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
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

// True once the application has begun to shut down: its event loop has ended (aboutToQuit) or
// the application object is being destroyed. Questions asked from then on end with Stopped, and
// questions still waiting in the queue are dropped. A new application object clears it.
bool isShuttingDown();
// Marks the shutdown by hand (for programs that end their loop by other means); called by the
// hooks above. Any thread.
void beginShutdown();

namespace detail {
// Queues ask on the GUI thread and waits until it has run, or until the question is given up:
// the stop flag (may be null) is set, or the application shuts down, while the question is still
// waiting in the queue. Returns false when given up; ask then never runs. A question the GUI has
// begun to answer (a dialog on screen) is waited for to its end, since it may use the asker's
// stack.
bool askGui(std::function<void()> ask, const std::atomic<bool> *stop);
// The stop flag of the ui::Worker running on this thread, or null on other threads.
const std::atomic<bool> *currentStopFlag();
} // namespace detail

// Asks the GUI thread and waits for the answer; an exception the GUI side throws is rethrown
// here. On a worker the wait is stoppable: it ends with platform::Stopped when stop is set (or,
// without stop, when the ui::Worker running this thread is asked to stop), or when the
// application shuts down.
template <typename F> auto call(const std::atomic<bool> *stop, F &&fn) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    if (isGuiThread())
        return fn();
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
    auto future = task->get_future();
    if (!detail::askGui([task] { (*task)(); }, stop))
        throw platform::Stopped();
    return future.get();
}

template <typename F> auto call(F &&fn) -> std::invoke_result_t<F>
{
    return call(detail::currentStopFlag(), std::forward<F>(fn));
}

// A worker thread with a stop request. The body runs inside the guard; a Stopped exception
// thrown by checkStop() ends it quietly. The thread is made by the first start and kept for the
// next body, so a worker that runs one job after another (the openings of the device page) keeps
// one thread, and with it one malloc arena. Destruction requests stop, ends the thread and joins.
// start, join and the destructor belong to the owning thread; the stop calls to any thread.
class Worker {
public:
    Worker() = default;
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Waits for the body before it to end (as join does), clears the stop request and runs body.
    void start(std::function<void(Worker &)> body);
    // Also ends a question this worker is waiting on in ui::call.
    void requestStop();
    bool stopRequested() const { return m_stop.load(); }
    // The stop request as the long jobs take it (copying, opening a device, reading a database).
    platform::StopFlag stopFlag() const { return &m_stop; }
    // A cancellation point: throws platform::Stopped when stop was requested.
    void checkStop() const;
    // Waits until the body last started has ended; the thread stays for the next one.
    void join();
    bool running() const { return m_running.load(); }

private:
    void runBodies();

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void(Worker &)> m_next; // handed to the thread under m_mutex
    bool m_ending = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
};

} // namespace ui
