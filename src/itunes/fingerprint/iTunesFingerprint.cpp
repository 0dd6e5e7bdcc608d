// The audio fingerprint of a library track: nine half-second excerpts around the middle of the
// song, decoded by FFmpeg's libraries, transformed by FFTW, reduced to band bits.

#include "itunes/fingerprint/WAV.h"
#include "itunes/iTunesClass.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <mutex>

namespace itunes {

using platform::Error;
using platform::Result;

namespace {

constexpr int kRate = 32000;
constexpr int kChannels = 2;
constexpr int kExcerptFrames = kRate / 2; // half a second

// The upper edges of the Bark scale's critical bands, closed at 20000, on a scale where the
// highest bin of the transform stands at 20000 whatever the sample rate.
constexpr std::array<double, 25> kBandEdges = {100,  200,  300,  400,  510,   630,   770,  920,  1080,
                                               1270, 1480, 1720, 2000, 2320,  2700,  3150, 3700, 4400,
                                               5300, 6400, 7700, 9500, 12000, 15500, 20000};

template <typename T, void (*Free)(T **)> struct AvDeleter {
    void operator()(T *p) const { Free(&p); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, AvDeleter<AVFormatContext, avformat_close_input>>;
using CodecPtr = std::unique_ptr<AVCodecContext, AvDeleter<AVCodecContext, avcodec_free_context>>;
using FramePtr = std::unique_ptr<AVFrame, AvDeleter<AVFrame, av_frame_free>>;
using PacketPtr = std::unique_ptr<AVPacket, AvDeleter<AVPacket, av_packet_free>>;
using SwrPtr = std::unique_ptr<SwrContext, AvDeleter<SwrContext, swr_free>>;

Error decodeError(const std::string &what, const platform::FolderItem &file)
{
    return platform::makeError(Error::Code::Damaged, "cannot decode the track: " + what, file.absolutePath());
}

void putLe(std::vector<std::uint8_t> &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> waveImage(const std::vector<std::int16_t> &samples)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    putLe(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe(out, 16, 4);
    putLe(out, 1, 2); // integer PCM
    putLe(out, kChannels, 2);
    putLe(out, kRate, 4);
    putLe(out, kRate * kChannels * 2, 4);
    putLe(out, kChannels * 2, 2);
    putLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLe(out, dataBytes, 4);
    for (const std::int16_t s : samples)
        putLe(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

// Collects resampled frames into the excerpt [first, first + kExcerptFrames) of the track's
// timeline at kRate; frames before the track's start stay silent.
class Excerpt {
public:
    explicit Excerpt(std::int64_t first) : m_first(first), m_samples(kExcerptFrames * kChannels, 0) {}

    bool full() const { return m_next >= m_first + kExcerptFrames; }
    bool positioned() const { return m_positioned; }
    void position(std::int64_t at)
    {
        m_next = at;
        m_positioned = true;
    }
    void add(const std::int16_t *interleaved, int frames)
    {
        for (int f = 0; f < frames; ++f, ++m_next) {
            const std::int64_t slot = m_next - m_first;
            if (slot >= 0 && slot < kExcerptFrames)
                std::copy_n(interleaved + f * kChannels, kChannels, m_samples.begin() + slot * kChannels);
        }
        m_any = m_any || frames > 0;
    }
    // The excerpt up to the last frame the track reached.
    std::vector<std::int16_t> take()
    {
        const std::int64_t reached = std::clamp<std::int64_t>(m_next - m_first, 0, kExcerptFrames);
        m_samples.resize(static_cast<std::size_t>(reached) * kChannels);
        return std::move(m_samples);
    }
    bool anyDecoded() const { return m_any; }

private:
    std::int64_t m_first;
    std::int64_t m_next = 0;
    bool m_positioned = false;
    bool m_any = false;
    std::vector<std::int16_t> m_samples;
};

// An audio file opened for decoding: its container, the best audio stream's decoder, and a
// resampler to 16-bit stereo at kRate.
struct Decoder {
    FormatPtr format;
    AVStream *stream = nullptr;
    CodecPtr codec;
    SwrPtr swr;
};

Result<Decoder> openDecoder(const platform::FolderItem &file)
{
    // Only local files: a track's file must never make the decoder reach elsewhere.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext *rawFormat = nullptr;
    const int opened = avformat_open_input(&rawFormat, file.path().c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return decodeError("not a media file", file);
    Decoder decoder;
    decoder.format.reset(rawFormat);
    if (avformat_find_stream_info(decoder.format.get(), nullptr) < 0)
        return decodeError("no stream information", file);
    const AVCodec *codec = nullptr;
    const int streamIndex = av_find_best_stream(decoder.format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex < 0 || !codec)
        return decodeError("no audio stream", file);
    decoder.stream = decoder.format->streams[streamIndex];
    decoder.codec.reset(avcodec_alloc_context3(codec));
    if (!decoder.codec || avcodec_parameters_to_context(decoder.codec.get(), decoder.stream->codecpar) < 0 ||
        avcodec_open2(decoder.codec.get(), codec, nullptr) < 0)
        return decodeError("the decoder does not open", file);

    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext *rawSwr = nullptr;
    if (decoder.codec->ch_layout.nb_channels <= 0 ||
        swr_alloc_set_opts2(&rawSwr, &stereo, AV_SAMPLE_FMT_S16, kRate, &decoder.codec->ch_layout,
                            decoder.codec->sample_fmt, decoder.codec->sample_rate, 0, nullptr) < 0)
        return decodeError("no resampler for its format", file);
    decoder.swr.reset(rawSwr);
    if (swr_init(decoder.swr.get()) < 0)
        return decodeError("no resampler for its format", file);
    return decoder;
}

// Half a second from startSeconds, decoded and resampled, as a RIFF/WAVE image.
Result<std::vector<std::uint8_t>> decodeExcerpt(Decoder &decoder, double startSeconds, const platform::FolderItem &file)
{
    AVFormatContext *format = decoder.format.get();
    AVCodecContext *codec = decoder.codec.get();
    SwrContext *swr = decoder.swr.get();
    const int streamIndex = decoder.stream->index;
    // Times count from the stream's own start, so an encoder's leading delay that the container
    // declares does not shift one encoding of a recording against another.
    const double timeBase = av_q2d(decoder.stream->time_base);
    const std::int64_t streamStart = decoder.stream->start_time == AV_NOPTS_VALUE ? 0 : decoder.stream->start_time;
    Excerpt excerpt(static_cast<std::int64_t>(std::floor(startSeconds * kRate)));
    // Seek a little early: a decoder restarted mid-stream (MP3's bit reservoir) may need a frame
    // or two before its output is whole; what comes before the start is dropped by position.
    constexpr double kPreRollSeconds = 0.2;
    if (startSeconds > kPreRollSeconds && timeBase > 0) {
        const auto target = streamStart + static_cast<std::int64_t>((startSeconds - kPreRollSeconds) / timeBase);
        if (av_seek_frame(format, streamIndex, target, AVSEEK_FLAG_BACKWARD) >= 0)
            avcodec_flush_buffers(codec);
    }

    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    std::vector<std::int16_t> converted;
    const auto convert = [&](const AVFrame *in) {
        const int capacity = swr_get_out_samples(swr, in ? in->nb_samples : 0);
        if (capacity <= 0)
            return;
        converted.resize(static_cast<std::size_t>(capacity) * kChannels);
        auto *out = reinterpret_cast<std::uint8_t *>(converted.data());
        const int got =
            swr_convert(swr, &out, capacity, in ? const_cast<const std::uint8_t **>(in->extended_data) : nullptr,
                        in ? in->nb_samples : 0);
        if (got > 0)
            excerpt.add(converted.data(), got);
    };
    const auto drain = [&]() {
        while (!excerpt.full() && avcodec_receive_frame(codec, frame.get()) >= 0) {
            if (!excerpt.positioned()) {
                const std::int64_t pts = frame->best_effort_timestamp;
                const double seconds = pts == AV_NOPTS_VALUE ? 0.0 : (pts - streamStart) * timeBase;
                excerpt.position(static_cast<std::int64_t>(std::llround(seconds * kRate)));
            }
            convert(frame.get());
            av_frame_unref(frame.get());
        }
    };
    while (!excerpt.full() && av_read_frame(format, packet.get()) >= 0) {
        if (packet->stream_index == streamIndex && avcodec_send_packet(codec, packet.get()) >= 0)
            drain();
        av_packet_unref(packet.get());
    }
    if (!excerpt.full()) {
        avcodec_send_packet(codec, nullptr);
        drain();
        if (excerpt.positioned())
            convert(nullptr);
    }
    if (!excerpt.anyDecoded())
        return decodeError("no sound decoded", file);
    return waveImage(excerpt.take());
}

void quietLibraries()
{
    static std::once_flag once;
    // A track that does not decode is an ordinary outcome, reported as a value; FFmpeg's own
    // complaints about it would only clutter the terminal.
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

// FFTW's planner is not thread-safe; plans are made once per size under this lock and then
// executed from any thread on fresh arrays. They live until the process ends.
class Plans {
public:
    ~Plans()
    {
        for (auto &[size, plan] : m_plans)
            fftw_destroy_plan(plan);
        fftw_cleanup();
    }
    std::mutex mutex;
    std::map<int, fftw_plan> m_plans;
};

fftw_plan planFor(int size)
{
    static Plans plans;
    std::lock_guard lock(plans.mutex);
    auto &plan = plans.m_plans[size];
    if (!plan) {
        double *in = fftw_alloc_real(static_cast<std::size_t>(size));
        fftw_complex *out = fftw_alloc_complex(static_cast<std::size_t>(size / 2 + 1));
        plan = fftw_plan_dft_r2c_1d(size, in, out, FFTW_ESTIMATE);
        fftw_free(in);
        fftw_free(out);
    }
    return plan;
}

// The moduli of the unnormalised forward transform of samples, zero-padded to the next power
// of two (at least 2); element j for j = 0 … size / 2.
std::vector<double> spectrum(const std::vector<double> &samples, int &size)
{
    size = 2;
    while (static_cast<std::size_t>(size) < samples.size())
        size *= 2;
    double *in = fftw_alloc_real(static_cast<std::size_t>(size));
    fftw_complex *out = fftw_alloc_complex(static_cast<std::size_t>(size / 2 + 1));
    std::copy(samples.begin(), samples.end(), in);
    std::fill(in + samples.size(), in + size, 0.0);
    fftw_execute_dft_r2c(planFor(size), in, out);
    std::vector<double> moduli(static_cast<std::size_t>(size / 2 + 1));
    for (std::size_t j = 0; j < moduli.size(); ++j)
        moduli[j] = std::hypot(out[j][0], out[j][1]);
    fftw_free(in);
    fftw_free(out);
    return moduli;
}

} // namespace

Result<std::vector<std::uint8_t>> iTunesClass::ReturnStandardSoundData(const iTunesTrack &track, double startSeconds)
{
    quietLibraries();
    const platform::FolderItem &file = track.FolderItem();
    if (file.isNull() || !file.exists())
        return platform::makeError(Error::Code::NotFound, "the track's file is missing", track.Location);
    auto decoder = openDecoder(file);
    if (!decoder)
        return decoder.error();
    return decodeExcerpt(decoder.value(), startSeconds, file);
}

Result<iTunesClass::Fingerprint> iTunesClass::LoadSongAndSumFrequencyBands(const iTunesTrack &track)
{
    Fingerprint cells{};
    for (int row = 0; row < 9; ++row) {
        const double offset = 2.0 - 0.25 * row;
        const double start = (track.TotalTime / 1000.0) / 2 - offset;
        auto image = ReturnStandardSoundData(track, start);
        if (!image)
            return image.error();
        WAV wav;
        wav.LoadfromMemory(image.value());
        const std::vector<double> samples = wav.DataAsDouble(0);
        if (samples.empty())
            return platform::makeError(Error::Code::Damaged, "the track has no sound at that point", track.Location);
        int size = 0;
        const std::vector<double> moduli = spectrum(samples, size);
        const double h = (size - 1) / 2.0;
        const double scale = h / 20000;
        std::size_t band = 0;
        for (std::size_t j = 0; static_cast<double>(j) <= h; ++j) {
            while (band + 1 < kBandEdges.size() && !(static_cast<double>(j) < scale * kBandEdges[band]))
                ++band;
            cells[row][band] += moduli[j];
        }
    }
    for (int row = 0; row < 8; ++row)
        for (std::size_t b = 0; b < 25; ++b)
            cells[row][b] -= cells[row + 1][b];
    for (int row = 0; row < 8; ++row)
        for (std::size_t b = 0; b < 25; ++b)
            cells[row][b] = cells[row][b] < cells[row + 1][b] ? 1 : 0;
    return cells;
}

} // namespace itunes
