#include "devicedb/Inflate.h"

#include <algorithm>
#include <limits>

using platform::Error;

namespace {
// Output is made in pieces of at most this size, so a reader that asks for a huge count grows
// its buffer only as far as the stream really goes.
constexpr std::size_t PieceSize = std::size_t{1} << 20;
} // namespace

ZlibReader::ZlibReader(std::span<const std::byte> compressed, std::size_t ceiling)
    : m_input(compressed), m_ceiling(ceiling)
{
    m_started = inflateInit(&m_z) == Z_OK;
}

ZlibReader::~ZlibReader()
{
    if (m_started)
        inflateEnd(&m_z);
}

platform::Result<void> ZlibReader::Read(std::vector<std::uint8_t> &out, std::size_t count)
{
    if (!m_started)
        return platform::makeError(Error::Code::Failed, "zlib would not start");
    constexpr std::size_t chunkLimit = std::numeric_limits<uInt>::max();
    while (count > 0 && !m_finished) {
        // One byte of room past the ceiling tells a stream that ends there from one that goes on.
        const std::size_t piece = std::min({count, PieceSize, m_ceiling + 1 - m_produced});
        const std::size_t before = out.size();
        out.resize(before + piece);
        m_z.next_out = out.data() + before;
        m_z.avail_out = static_cast<uInt>(piece);
        int status = Z_OK;
        while (m_z.avail_out > 0) {
            const std::size_t inputLeft = m_input.size() - m_consumed;
            m_z.next_in = const_cast<Bytef *>(reinterpret_cast<const Bytef *>(m_input.data()) + m_consumed);
            m_z.avail_in = static_cast<uInt>(std::min(inputLeft, chunkLimit));
            const uInt inBefore = m_z.avail_in;
            status = inflate(&m_z, Z_NO_FLUSH);
            m_consumed += inBefore - m_z.avail_in;
            if (status == Z_STREAM_END) {
                m_finished = true;
                break;
            }
            if (status == Z_BUF_ERROR) {
                // Room to write and nothing more to read: the stream stops before its end.
                m_started = false;
                inflateEnd(&m_z);
                return platform::makeError(Error::Code::Damaged, "compressed database ends early (" +
                                                                     std::to_string(m_input.size()) + " bytes)");
            }
            if (status != Z_OK) {
                const std::string reason = m_z.msg ? m_z.msg : "zlib error " + std::to_string(status);
                m_started = false;
                inflateEnd(&m_z);
                return platform::makeError(Error::Code::Damaged, "compressed database: " + reason);
            }
        }
        const std::size_t made = piece - m_z.avail_out;
        out.resize(before + made);
        m_produced += made;
        count -= made;
        if (m_produced > m_ceiling) {
            m_started = false;
            inflateEnd(&m_z);
            return platform::makeError(Error::Code::Refused,
                                       "compressed database inflates past " + std::to_string(m_ceiling) + " bytes");
        }
    }
    return {};
}

platform::Result<std::vector<std::uint8_t>> InflateZlib(std::span<const std::byte> compressed, std::size_t ceiling)
{
    ZlibReader reader(compressed, ceiling);
    std::vector<std::uint8_t> out;
    while (!reader.Finished())
        if (auto read = reader.Read(out, PieceSize); !read)
            return read.error();
    return out;
}
