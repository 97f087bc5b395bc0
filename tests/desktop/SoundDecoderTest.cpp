// The mixer's decoders: WAV at any rate comes out at the mixer's rate, the game's MP3 files
// decode whole and as a stream alike, and a stream goes to any frame exactly.
#include "engine/sdl/SoundDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/assets/FileSystem.h"
#include "tests/desktop/TestFiles.h"

namespace gf::test {
namespace {

int peak(const std::vector<std::int16_t>& v) {
    int p = 0;
    for (std::int16_t s : v) p = std::max(p, std::abs(static_cast<int>(s)));
    return p;
}

TEST(SoundDecoder, WavComesOutAtTheMixersRateAndBadFilesAreRefused) {
    TempDir dir;
    struct Case {
        int rate;
        std::size_t frames;  // a tenth of a second at the mixer's rate
    } cases[] = {{44100, 4410}, {22050, 4410}, {48000, 4410}};
    for (const auto& c : cases) {
        ASSERT_TRUE(writeToneWav(dir.file("t.wav"), 0.1, 440, c.rate));
        std::string error;
        auto pcm = decodeSound(*FileSystem::readPath(dir.file("t.wav")), error);
        ASSERT_TRUE(pcm) << c.rate << ": " << error;
        EXPECT_EQ(pcm->channels, 2);
        EXPECT_NEAR(static_cast<double>(pcm->frames()), static_cast<double>(c.frames), 64) << c.rate;
        EXPECT_NEAR(peak(pcm->samples), 16383, 400) << c.rate;
    }
    for (std::string bad : {std::string("RIFF not really a wave file"), std::string("plain text"), std::string(),
                            std::string("\xFF\xFB not really mpeg audio")}) {
        std::string error;
        EXPECT_FALSE(decodeSound(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(SoundDecoder, Mp3DecodesWholeAndAsAStreamAlikeAndSeeksExactly) {
    const std::string path = std::string(GF_BINARY_DIR) + "/res/sound/plinkett_bg.mp3";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the content is not built";
    std::string error;
    auto whole = decodeSound(*FileSystem::readPath(path), error);
    ASSERT_TRUE(whole) << error;
    ASSERT_GT(whole->frames(), static_cast<std::size_t>(kMixRate));  // the music is seconds long
    EXPECT_GT(peak(whole->samples), 3000);

    auto stream = MusicStream::open(path, error);
    ASSERT_TRUE(stream) << error;
    EXPECT_EQ(stream->channels(), whole->channels);
    EXPECT_EQ(stream->length(), whole->frames());
    const auto ch = static_cast<std::size_t>(whole->channels);
    std::vector<std::int16_t> read, buf(1000 * ch);
    for (std::size_t n; (n = stream->read(buf.data(), 1000)) > 0;) read.insert(read.end(), buf.begin(), buf.begin() + static_cast<long>(n * ch));
    EXPECT_TRUE(read == whole->samples);

    for (std::size_t at : {whole->frames() / 2, std::size_t{12345}, std::size_t{0}}) {
        ASSERT_TRUE(stream->seek(at));
        ASSERT_EQ(stream->read(buf.data(), 1000), 1000u);
        EXPECT_TRUE(std::equal(buf.begin(), buf.end(), whole->samples.begin() + static_cast<long>(at * ch))) << at;
    }
    EXPECT_FALSE(MusicStream::open(std::string(GF_BINARY_DIR) + "/res/sound/none.mp3", error));
}

}  // namespace
}  // namespace gf::test
