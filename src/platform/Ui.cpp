#include "platform/Ui.h"

#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>

namespace ui {

namespace {
std::mutex g_handlerMutex;
UnhandledHandler g_handler;
thread_local bool t_isWorker = false;
thread_local const std::atomic<bool> *t_stopFlag = nullptr;

// One question from a worker to the GUI. Its state changes only under g_questionMutex.
struct Question {
    enum class State { Queued, Running, Answered, Dropped };
    std::function<void()> ask;
    State state = State::Queued;
};

// All waiting askers share one condition variable: questions are rare, and a stop request or
// the shutdown must be able to wake whichever asker it concerns.
std::mutex g_questionMutex;
std::condition_variable g_questionChanged;
std::list<std::shared_ptr<Question>> g_queued; // questions posted and not yet begun
bool g_shuttingDown = false;

// A stop flag set by something other than ui::Worker::requestStop does not notify; the waiting
// asker looks at it this often.
constexpr auto kStopPollInterval = std::chrono::milliseconds(50);

void wakeAskers()
{
    std::lock_guard lock(g_questionMutex);
    g_questionChanged.notify_all();
}

void runQuestion(const std::shared_ptr<Question> &question)
{
    {
        std::lock_guard lock(g_questionMutex);
        if (question->state != Question::State::Queued)
            return; // given up by its asker, or dropped at shutdown
        question->state = Question::State::Running;
        g_queued.remove(question);
    }
    guard(question->ask); // the packaged task keeps the answer or the exception itself
    std::lock_guard lock(g_questionMutex);
    question->state = Question::State::Answered;
    g_questionChanged.notify_all();
}

void onApplicationStarted()
{
    {
        std::lock_guard lock(g_questionMutex);
        g_shuttingDown = false;
    }
    auto *app = QCoreApplication::instance();
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { beginShutdown(); });
    qAddPostRoutine([] { beginShutdown(); });
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(onApplicationStarted)

bool isShuttingDown()
{
    std::lock_guard lock(g_questionMutex);
    return g_shuttingDown;
}

void beginShutdown()
{
    std::lock_guard lock(g_questionMutex);
    g_shuttingDown = true;
    for (const auto &question : g_queued)
        question->state = Question::State::Dropped;
    g_queued.clear();
    g_questionChanged.notify_all();
}

namespace detail {

const std::atomic<bool> *currentStopFlag()
{
    return t_stopFlag;
}

bool askGui(std::function<void()> ask, const std::atomic<bool> *stop)
{
    auto question = std::make_shared<Question>();
    question->ask = std::move(ask);
    std::unique_lock lock(g_questionMutex);
    if (g_shuttingDown || (stop && stop->load()))
        return false;
    auto *app = QCoreApplication::instance();
    if (!app) {
        // No application at all (a plain test): nobody else can answer, so answer here.
        lock.unlock();
        question->ask();
        return true;
    }
    g_queued.push_back(question);
    QMetaObject::invokeMethod(
        app, [question] { runQuestion(question); }, Qt::QueuedConnection);
    for (;;) {
        switch (question->state) {
        case Question::State::Answered:
            return true;
        case Question::State::Dropped:
            return false;
        case Question::State::Queued:
            if (g_shuttingDown || (stop && stop->load())) {
                question->state = Question::State::Dropped;
                g_queued.remove(question);
                return false;
            }
            break;
        case Question::State::Running:
            break; // on screen now: its answer is waited for, see the header
        }
        g_questionChanged.wait_for(lock, kStopPollInterval);
    }
}

} // namespace detail

void setUnhandledHandler(UnhandledHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}

void reportUnhandled(std::exception_ptr error) noexcept
{
    UnhandledHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    try {
        if (handler) {
            handler(error);
            return;
        }
        const auto report = platform::describeException(error);
        std::fprintf(stderr, "unhandled %s: %s\n", report.typeName.c_str(), report.message.c_str());
    } catch (...) {
        std::fprintf(stderr, "unhandled error while reporting an unhandled error\n");
    }
}

bool guard(const std::function<void()> &fn) noexcept
{
    try {
        fn();
        return true;
    } catch (const platform::Stopped &) {
        return true;
    } catch (...) {
        reportUnhandled(std::current_exception());
        return false;
    }
}

bool isGuiThread()
{
    const auto *app = QCoreApplication::instance();
    return app ? QThread::currentThread() == app->thread() : !t_isWorker;
}

void assertGuiThread()
{
    if (!isGuiThread())
        throw platform::RuntimeException("GUI-thread function called from another thread");
}

void assertWorkerThread()
{
    if (isGuiThread())
        throw platform::RuntimeException("worker function called on the GUI thread");
}

void post(std::function<void()> fn)
{
    auto *app = QCoreApplication::instance();
    if (!app) {
        // No event loop (a plain test, or after shut-down): run where we are.
        guard(fn);
        return;
    }
    QMetaObject::invokeMethod(
        app, [fn = std::move(fn)] { guard(fn); }, Qt::QueuedConnection);
}

void post(QObject *context, std::function<void()> fn)
{
    if (!context)
        return;
    QPointer<QObject> alive(context);
    QMetaObject::invokeMethod(
        context,
        [alive, fn = std::move(fn)] {
            if (alive)
                guard(fn);
        },
        Qt::QueuedConnection);
}

void Worker::requestStop()
{
    m_stop.store(true);
    wakeAskers();
}

Worker::~Worker()
{
    requestStop();
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void Worker::start(std::function<void(Worker &)> body)
{
    join();
    {
        std::lock_guard lock(m_mutex);
        m_stop.store(false);
        m_running.store(true);
        m_next = std::move(body);
    }
    if (!m_thread.joinable())
        m_thread = std::thread([this] { runBodies(); });
    m_changed.notify_all();
}

void Worker::join()
{
    if (m_thread.get_id() == std::this_thread::get_id())
        return; // a body waiting for itself would wait for ever
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_running.load(); });
}

void Worker::runBodies()
{
    t_isWorker = true;
    t_stopFlag = &m_stop;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_next || m_ending; });
        if (!m_next)
            return;
        std::function<void(Worker &)> body = std::move(m_next);
        m_next = nullptr;
        lock.unlock();
        guard([&] { body(*this); });
        body = nullptr; // what it holds goes before join returns, as it would with its thread
        lock.lock();
        m_running.store(false);
        m_changed.notify_all();
    }
}

void Worker::checkStop() const
{
    if (m_stop.load())
        throw platform::Stopped();
}

} // namespace ui
