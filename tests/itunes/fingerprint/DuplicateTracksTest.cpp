// The duplicate finder over real files: identical copies, copies FFmpeg re-encoded, distinct
// songs of the same length, a protected copy and a missing file.

#include "Fixtures.h"

#include "itunes/fingerprint/WAV.h"
#include "itunes/iTunesClass.h"
#include "itunes/iTunesSpecialFolder.h"
#include "support/TestFiles.h"

#include <QProcess>
#include <gtest/gtest.h>

using itunes::iTunesClass;
using itunes::iTunesTrack;
using platform::FolderItem;

namespace {

// One row of the generated library. The kind, bit rate and length are what the library claims, not
// what is measured from the file, and the file name is relative to the test's temporary folder.
struct Song {
    std::string name;
    std::string file;
    std::string kind;
    int bitRate;
    int ms;
};

// The target's extension picks the container and the codec argument picks the encoder. A failed
// ASSERT leaves only this helper, so the calling test goes on and fails later as well.
void reencode(const std::filesystem::path &from, const std::filesystem::path &to, const QString &codec)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", QString::fromStdString(from.string()), "-c:a",
                            codec, "-b:a", "192k", QString::fromStdString(to.string())});
    ASSERT_TRUE(ffmpeg.waitForFinished(120000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
}

// Builds the library text with one entry per song, in the order given. Names and kinds go into the
// XML unescaped, so they must hold no "&" or "<". Audio files have to be on disk first, because
// their sizes are read here.
std::string library(const support::TempDir &dir, const std::vector<Song> &songs)
{
    std::string tracks;
    // IDs count up from 100, which keeps both identifiers unique within a library. The persistent
    // ID also carries the process number: track 100 in process 4321 gets D01004321.
    int id = 100;
    for (const Song &s : songs) {
        const auto path = dir / s.file;
        std::error_code ec;
        // A song without a file still gets an entry, with a made-up size, so that the finder has
        // to cope with a location that leads nowhere.
        const auto size = std::filesystem::exists(path) ? std::filesystem::file_size(path, ec) : 123456;
        tracks += "\t\t<key>" + std::to_string(id) +
                  "</key>\n\t\t<dict>\n"
                  "\t\t\t<key>Track ID</key><integer>" +
                  std::to_string(id) +
                  "</integer>\n"
                  "\t\t\t<key>Name</key><string>" +
                  s.name +
                  "</string>\n"
                  "\t\t\t<key>Kind</key><string>" +
                  s.kind +
                  "</string>\n"
                  "\t\t\t<key>Size</key><integer>" +
                  std::to_string(size) +
                  "</integer>\n"
                  "\t\t\t<key>Total Time</key><integer>" +
                  std::to_string(s.ms) +
                  "</integer>\n"
                  "\t\t\t<key>Bit Rate</key><integer>" +
                  std::to_string(s.bitRate) +
                  "</integer>\n"
                  "\t\t\t<key>Persistent ID</key><string>D0" +
                  std::to_string(id) + std::to_string(::getpid()) +
                  "</string>\n"
                  "\t\t\t<key>Location</key><string>" +
                  itunes::iTunesSpecialFolder::FileURLFromPath(path) +
                  "</string>\n"
                  "\t\t</dict>\n";
        ++id;
    }
    return fixtures::libraryText(fixtures::standardHeader(), tracks);
}

// Reduces groups to track names and keeps the order of groups and of tracks, so comparing the
// result checks the order too.
std::vector<std::vector<std::string>> names(const std::vector<itunes::iTunesTrackList> &groups)
{
    std::vector<std::vector<std::string>> out;
    for (const auto &group : groups) {
        out.emplace_back();
        for (const auto &track : group.Tracks)
            out.back().push_back(track->Name);
    }
    return out;
}

// Copies of a song, byte for byte or re-encoded, are found; distinct songs of the same length,
// a protected copy and a track without its file are nobody's duplicates; every run agrees.
TEST(DuplicateTracks, FindsCopiesAndReencodingsOnly)
{
    support::TempDir dir;
    const int rate = 44100;
    // Multiplying before dividing keeps the length exact: 44100 * 44 / 10 is 194040 frames, or 4.4
    // s. The first argument selects the song, and equal arguments are relied on to give equal
    // bytes.
    support::writeFile(dir / "a.wav", fixtures::songWave(1, rate * 44 / 10, rate));
    support::writeFile(dir / "a copy.wav", fixtures::songWave(1, rate * 44 / 10, rate));
    // The bytes are those of a.wav, so the sound cannot keep this track out of the group; only its
    // being a protected file can.
    support::writeFile(dir / "a protected.m4p", fixtures::songWave(1, rate * 44 / 10, rate));
    // Songs b, c and d last 4.7, 4.2 and 4.9 s, which puts them in the same whole second as a and
    // forces a real comparison. Song e, at 7.3 s, has no partner.
    support::writeFile(dir / "b.wav", fixtures::songWave(2, rate * 47 / 10, rate));
    support::writeFile(dir / "c.wav", fixtures::songWave(3, rate * 42 / 10, rate));
    support::writeFile(dir / "d.wav", fixtures::songWave(4, rate * 49 / 10, rate));
    support::writeFile(dir / "e.wav", fixtures::songWave(5, rate * 73 / 10, rate));
    // The encoded copies differ from their sources in size, kind and bit rate, so they can be
    // matched only by how they sound.
    reencode(dir / "a.wav", dir / "a.mp3", "libmp3lame");
    reencode(dir / "b.wav", dir / "b.m4a", "aac");
    const std::vector<Song> songs = {
        {"a", "a.wav", "WAV audio file", 1411, 4400},
        {"c", "c.wav", "WAV audio file", 1411, 4200},
        {"a copy", "a copy.wav", "WAV audio file", 1411, 4400},
        {"b", "b.wav", "WAV audio file", 1411, 4700},
        {"a protected", "a protected.m4p", "Protected AAC audio file", 1411, 4400},
        {"a mp3", "a.mp3", "MPEG audio file", 192, 4426},
        {"d", "d.wav", "WAV audio file", 1411, 4900},
        {"missing", "missing.wav", "WAV audio file", 1411, 4400},
        {"b m4a", "b.m4a", "AAC audio file", 192, 4723},
        {"e", "e.wav", "WAV audio file", 1411, 7300},
    };
    // Written last, since the entries take their sizes from the audio files created above.
    support::writeFile(dir / "iTunes Library.xml", library(dir, songs));
    auto read = iTunesClass::openFile(FolderItem(dir / "iTunes Library.xml"), true, true, true);
    ASSERT_TRUE(read.ok());
    // The protected and missing tracks are counted here, which shows that their absence from the
    // groups is the finder's decision and not the reader's.
    ASSERT_EQ((*read)->Tracks().size(), songs.size());

    std::vector<std::string> said;
    const auto groups = (*read)->DuplicateTracks([&](const std::string &s) { said.push_back(s); });
    const std::vector<std::vector<std::string>> expected = {{"a", "a copy", "a mp3"}, {"b", "b m4a"}};
    EXPECT_EQ(names(groups), expected);
    // Proves that two distinct songs of the same second were really compared and then told apart,
    // not skipped.
    EXPECT_NE(std::find(said.begin(), said.end(), "Comparing a and c"), said.end());
    // A track whose file is absent must drop out before any comparison is announced.
    EXPECT_EQ(std::count_if(said.begin(), said.end(), [](const auto &s) { return s.find("missing") != s.npos; }), 0);
    // The leading space makes this match a name or word beginning with "e", not an "e" inside a
    // word such as "the". Song e is alone in its second and so must not be mentioned.
    EXPECT_EQ(std::count_if(said.begin(), said.end(), [](const auto &s) { return s.find(" e") != s.npos; }), 0);

    // The progress callback is optional, and leaving it out must not change the result.
    EXPECT_EQ(names((*read)->DuplicateTracks()), expected);
}

// Files the library describes alike are compared byte for byte: a difference of letter case
// alone is a difference.
TEST(DuplicateTracks, SamplesCompareByteForByte)
{
    support::TempDir dir;
    std::vector<std::shared_ptr<iTunesTrack>> tracks;
    // The mismatching y stands between x and z, so the match has to be found across a track that
    // does not belong.
    for (const auto &[name, letter] : std::vector<std::pair<std::string, char>>{{"x", 'a'}, {"y", 'A'}, {"z", 'a'}}) {
        // The files hold one repeated letter and no WAVE header. With kind and size equal for all
        // three, only the raw bytes can separate them.
        support::writeFile(dir / name, std::string(9000, letter));
        tracks.push_back(std::make_shared<iTunesTrack>());
        tracks.back()->Name = name;
        tracks.back()->Kind = "WAV audio file";
        tracks.back()->Size = 9000;
        tracks.back()->Location = itunes::iTunesSpecialFolder::FileURLFromPath(dir / name);
    }
    const auto groups = iTunesClass::FindDuplicateTracksBasedOnFile(tracks);
    EXPECT_EQ(names(groups), (std::vector<std::vector<std::string>>{{"x", "z"}}));
}

// Tracks group by whole seconds: 3400 and 3999 ms together, 4000 apart; groups of one drop.
TEST(DuplicateTracks, GroupsByWholeSeconds)
{
    std::vector<std::shared_ptr<iTunesTrack>> tracks;
    // Whole seconds come from dropping the fraction: 3400 and 3999 both give 3, 4000 gives 4 and
    // 9000 gives 9. Rounding would wrongly join 3999 with 4000, which also stands between the pair
    // so that neighbours alone are not enough.
    for (const int ms : {3400, 4000, 3999, 9000}) {
        tracks.push_back(std::make_shared<iTunesTrack>());
        tracks.back()->TotalTime = ms;
        tracks.back()->TrackID = ms;
    }
    const auto groups = iTunesClass::FindSimilarTracksBasedOnTime(tracks);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].Tracks.size(), 2u);
    EXPECT_EQ(groups[0].Tracks[0]->TotalTime, 3400);
    EXPECT_EQ(groups[0].Tracks[1]->TotalTime, 3999);
}

// The excerpt is half a second at 32 kHz, 16-bit stereo, taken where asked: time before the
// song's start is silence, and a song's sound lands where its own time says.
TEST(DuplicateTracks, ExcerptIsHalfASecondFromTheStartGiven)
{
    support::TempDir dir;
    // The source already has the excerpt's rate, so no resampling blurs the match and frames can
    // be compared one to one.
    const int rate = 32000;
    std::vector<std::uint8_t> wave = fixtures::songWave(9, rate * 3, rate);
    support::writeFile(dir / "s.wav", wave);
    iTunesTrack track;
    track.Location = itunes::iTunesSpecialFolder::FileURLFromPath(dir / "s.wav");
    track.TotalTime = 3000;

    // Reads one mono 16-bit frame straight from the image, past its 44-byte header. The cast
    // restores the sign: bytes FF FF join to 65535 and become -1.
    const auto sample = [&](std::size_t frame) {
        return static_cast<std::int16_t>(wave[44 + frame * 2] | (wave[45 + frame * 2] << 8));
    };
    // 1.25 s at 32000 frames a second is frame 40000, so excerpt frame f must equal source frame
    // 40000 + f.
    auto excerpt = iTunesClass::ReturnStandardSoundData(track, 1.25);
    ASSERT_TRUE(excerpt.ok()) << excerpt.error().describe();
    itunes::WAV wav;
    wav.LoadfromMemory(excerpt.value());
    ASSERT_EQ(wav.ChannelCount(), 2);
    ASSERT_EQ(wav.FrameCount(), 16000u);
    EXPECT_EQ(wav.SampleRate(), 32000);
    EXPECT_EQ(wav.BitsPerSample(), 16);
    const auto left = wav.DataAsDouble(0);
    // Mono reaches both channels at the same level; allow the rematrix's rounding.
    const double gain = left[100] / sample(40000 + 100);
    // The gain is measured at frame 100 and then has to hold at the first frame, one further in
    // and the last, which would expose a shift or a cut at either end.
    for (std::size_t f : {0u, 777u, 15999u})
        EXPECT_NEAR(left[f], sample(40000 + f) * gain, 2.0) << f;

    // A quarter second before the start is 8000 silent frames. Frame 7999 is the last of them, and
    // excerpt frame 8005 is the song's frame 5.
    auto early = iTunesClass::ReturnStandardSoundData(track, -0.25);
    ASSERT_TRUE(early.ok());
    wav.LoadfromMemory(early.value());
    ASSERT_EQ(wav.FrameCount(), 16000u);
    EXPECT_EQ(wav.DataAsDouble(0)[7999], 0);
    EXPECT_NEAR(wav.DataAsDouble(0)[8000 + 5], sample(5) * gain, 2.0);

    iTunesTrack gone;
    gone.Location = itunes::iTunesSpecialFolder::FileURLFromPath(dir / "gone.wav");
    EXPECT_FALSE(iTunesClass::ReturnStandardSoundData(gone, 0).ok());
    // Unlike the missing file above, this one exists and opens but holds no audio, so the error
    // has to come from decoding.
    support::writeFile(dir / "noise.mp3", std::string(5000, 'z'));
    iTunesTrack undecodable;
    undecodable.Location = itunes::iTunesSpecialFolder::FileURLFromPath(dir / "noise.mp3");
    undecodable.TotalTime = 3000;
    EXPECT_FALSE(iTunesClass::LoadSongAndSumFrequencyBands(undecodable).ok());
}

// Silence gives all-zero bits; a song's fingerprint holds only bits in rows 0-7.
TEST(DuplicateTracks, FingerprintRowsAreBits)
{
    support::TempDir dir;
    const int rate = 22050;
    std::vector<std::uint8_t> silent = fixtures::songWave(1, rate * 6, rate);
    // Only the samples after the 44-byte header are cleared, so the file stays a valid WAVE of the
    // same length.
    std::fill(silent.begin() + 44, silent.end(), 0);
    support::writeFile(dir / "silent.wav", silent);
    support::writeFile(dir / "song.wav", fixtures::songWave(7, rate * 6, rate));
    for (const char *name : {"silent.wav", "song.wav"}) {
        iTunesTrack track;
        track.Location = itunes::iTunesSpecialFolder::FileURLFromPath(dir / name);
        track.TotalTime = 6000;
        auto print = iTunesClass::LoadSongAndSumFrequencyBands(track);
        ASSERT_TRUE(print.ok()) << print.error().describe();
        int ones = 0;
        for (int row = 0; row < 8; ++row)
            for (const double cell : print.value()[row]) {
                EXPECT_TRUE(cell == 0 || cell == 1);
                ones += cell == 1;
            }
        // Silence must give no set bit at all. For the song, more than 40 is a loose floor that
        // only shows its sound reaches the fingerprint.
        if (std::string(name) == "silent.wav")
            EXPECT_EQ(ones, 0);
        else
            EXPECT_GT(ones, 40);
    }
}

} // namespace
