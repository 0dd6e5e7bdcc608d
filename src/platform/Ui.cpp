#include "platform/Ui.h"

#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <cstdio>
#include <mutex>

namespace ui {

namespace {
std::mutex g_handlerMutex;
UnhandledHandler g_handler;
thread_local bool t_isWorker = false;
} // namespace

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
    QMetaObject::invokeMethod(app, [fn = std::move(fn)] { guard(fn); }, Qt::QueuedConnection);
}

void post(QObject *context, std::function<void()> fn)
{
    if (!context)
        return;
    QPointer<QObject> alive(context);
    QMetaObject::invokeMethod(context, [alive, fn = std::move(fn)] {
        if (alive)
            guard(fn);
    }, Qt::QueuedConnection);
}

Worker::~Worker()
{
    requestStop();
    join();
}

void Worker::start(std::function<void(Worker &)> body)
{
    join();
    m_stop.store(false);
    m_running.store(true);
    m_thread = std::thread([this, body = std::move(body)] {
        t_isWorker = true;
        guard([&] { body(*this); });
        m_running.store(false);
    });
}

void Worker::checkStop() const
{
    if (m_stop.load())
        throw platform::Stopped();
}

void Worker::join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

} // namespace ui
