#include "devicedb/Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

using platform::Error;

platform::Result<std::vector<std::uint8_t>> InflateZlib(std::span<const std::byte> compressed, std::size_t ceiling)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return platform::makeError(Error::Code::Failed, "zlib would not start");
    struct End {
        z_stream *z;
        ~End() { inflateEnd(z); }
    } end{&z};

    std::vector<std::uint8_t> out;
    // Start from a guess of four times the input (databases deflate about that well) and grow.
    out.resize(std::min(ceiling, std::max<std::size_t>(compressed.size() * 4, 64 * 1024)));
    const auto *input = reinterpret_cast<const Bytef *>(compressed.data());
    std::size_t consumed = 0;
    std::size_t produced = 0;
    constexpr std::size_t chunkLimit = std::numeric_limits<uInt>::max();
    for (;;) {
        if (produced == out.size()) {
            if (out.size() >= ceiling)
                return platform::makeError(Error::Code::Refused, "compressed database inflates past " +
                                                                     std::to_string(ceiling) + " bytes");
            out.resize(std::min(ceiling, out.size() * 2));
        }
        const std::size_t inputLeft = compressed.size() - consumed;
        z.next_in = const_cast<Bytef *>(input + consumed);
        z.avail_in = static_cast<uInt>(std::min(inputLeft, chunkLimit));
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(std::min(out.size() - produced, chunkLimit));
        const uInt inBefore = z.avail_in, outBefore = z.avail_out;
        const int status = inflate(&z, Z_NO_FLUSH);
        consumed += inBefore - z.avail_in;
        produced += outBefore - z.avail_out;
        if (status == Z_STREAM_END)
            break;
        if (status == Z_BUF_ERROR && produced < out.size())
            // Room to write and nothing more to read: the stream stops before its end.
            return platform::makeError(Error::Code::Damaged, "compressed database ends early (" +
                                                                 std::to_string(compressed.size()) + " bytes)");
        if (status != Z_OK && status != Z_BUF_ERROR)
            return platform::makeError(Error::Code::Damaged, std::string("compressed database: ") +
                                                                 (z.msg ? z.msg : "zlib error " + std::to_string(status)));
    }
    out.resize(produced);
    return out;
}
