#pragma once
// A forward cursor over database bytes held in memory: the byte stream every chunk reader reads
// from. The bytes are a bounded platform::ByteView, so no read can leave them; a reader that needs
// more than remains gets a platform::ParseError naming the offset. Belongs to the parsing thread.
// A stream may carry hooks: the reading worker's stop request, tested between chunks, and the
// loader's wish to hear how far the reader has come.

#include "platform/ByteView.h"
#include "platform/Exceptions.h"
#include "platform/StopFlag.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// The worker's stop request, read by the parsing thread; null when nobody can stop the read.
using StopFlag = platform::StopFlag;

struct ReadHooks {
    StopFlag stop = nullptr;
    // Told, between chunks, the offset in the file before which nothing will be read again.
    std::function<void(std::uint64_t)> passed;
};

class DatabaseStream {
public:
    // hooks, when given, must outlive the stream and every stream taken from it.
    explicit DatabaseStream(platform::ByteView bytes, const ReadHooks *hooks = nullptr) : m_view(bytes), m_hooks(hooks)
    {
    }

    const platform::ByteView &View() const { return m_view; }
    std::size_t Position() const { return m_position; }
    std::size_t Length() const { return m_view.size(); }
    std::size_t Remaining() const { return m_view.size() - m_position; }
    bool AtEnd() const { return m_position >= m_view.size(); }
    // Moves to an absolute position inside the bytes; a position past the end is a parse error.
    void SetPosition(std::size_t position)
    {
        if (position > m_view.size())
            m_view.fail(position, "position past the end");
        m_position = position;
    }
    void Skip(std::size_t count) { SetPosition(m_position + count); }
    // A stream over the next count bytes, which this stream then stands after. It carries the
    // same hooks.
    DatabaseStream Take(std::size_t count, const char *tag)
    {
        DatabaseStream child(m_view.sub(m_position, count, tag), m_hooks);
        m_position += count;
        return child;
    }
    StopFlag Stop() const { return m_hooks ? m_hooks->stop : nullptr; }
    // A cancellation point between chunks: throws platform::Stopped once stop was requested.
    void CheckStop() const
    {
        if (m_hooks && platform::stopRequested(m_hooks->stop))
            throw platform::Stopped();
    }
    // Between chunks: everything before the position (in this stream) is read.
    void Passed(std::size_t position) const
    {
        if (m_hooks && m_hooks->passed)
            m_hooks->passed(m_view.baseOffset() + position);
    }
    void Passed() const { Passed(m_position); }

private:
    platform::ByteView m_view;
    const ReadHooks *m_hooks = nullptr;
    std::size_t m_position = 0;
};
