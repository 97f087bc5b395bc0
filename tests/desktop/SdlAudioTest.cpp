// The mixer through SDL's disk driver: what the game plays must reach the output, at the gain and
// pan it asked for, and nothing when the effects are switched off.
#include "engine/sdl/SdlAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/assets/FileSystem.h"
#include "tests/desktop/TestFiles.h"

namespace gf::test {
namespace {

// Output frames of 16-bit stereo, as the mixer opens the device.
struct Output {
    std::vector<std::int16_t> left, right;
    int peakLeft(std::size_t from = 0) const { return peak(left, from); }
    int peakRight(std::size_t from = 0) const { return peak(right, from); }
    static int peak(const std::vector<std::int16_t>& v, std::size_t from) {
        int p = 0;
        for (std::size_t i = from; i < v.size(); ++i) p = std::max(p, std::abs(static_cast<int>(v[i])));
        return p;
    }
};

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileSystem::setResourceRoot(dir.path());
        FileSystem::setSearchPaths({});
        ASSERT_TRUE(writeToneWav(dir.file("tone.wav"), 0.25, 440));
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        audio = std::make_unique<SdlAudio>();
        ASSERT_TRUE(audio->isOpen());
        if (audio->driverName() != "disk") GTEST_SKIP() << "this SDL has no disk audio driver";
    }
    void TearDown() override {
        audio.reset();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    std::uintmax_t bytesOut() const {
        std::error_code ec;
        auto n = std::filesystem::file_size(output, ec);
        return ec ? 0 : n;
    }
    // Lets the device run until it has written `seconds` of sound in all (it writes in real time).
    void runUntil(double seconds) {
        auto want = static_cast<std::uintmax_t>(seconds * 44100 * 4);
        for (int i = 0; i < 2000 && bytesOut() < want; ++i) SDL_Delay(5);
        ASSERT_GE(bytesOut(), want) << "the disk device stopped writing";
    }
    void runUntilEffectsEnd() {
        for (int i = 0; i < 2000 && audio->anyEffectPlaying(); ++i) SDL_Delay(5);
        ASSERT_FALSE(audio->anyEffectPlaying());
    }
    // Closes the device and reads what it wrote.
    Output finish() {
        audio.reset();
        Output out;
        std::ifstream in(output, std::ios::binary);
        std::int16_t frame[2];
        while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) {
            out.left.push_back(frame[0]);
            out.right.push_back(frame[1]);
        }
        return out;
    }

    TempDir dir;
    std::string output = dir.file("out.raw");
    std::unique_ptr<SdlAudio> audio;
};

TEST_F(SdlAudioTest, PlayedEffectReachesTheOutputAtItsGainAndPan) {
    // The tone peaks at half of full scale.
    struct Case {
        float gain, pan;
        int left, right;
    } cases[] = {
        {1.0f, 0.0f, 16383, 16383}, {0.25f, 0.0f, 4096, 4096}, {1.0f, -1.0f, 16383, 0}, {1.0f, 1.0f, 0, 16383},
    };
    for (const auto& c : cases) {
        EXPECT_NE(audio->playEffect("tone.wav", false, 1.0f, c.pan, c.gain), 0u);
        runUntilEffectsEnd();
        runUntil(static_cast<double>(bytesOut()) / (44100 * 4) + 0.1);  // a gap of silence
    }
    Output out = finish();
    // The sounding stretches of the output, split where both channels are silent for 0.05 s.
    struct Stretch {
        int left = 0, right = 0;
    };
    std::vector<Stretch> stretches;
    std::size_t quiet = 1 << 20;
    for (std::size_t i = 0; i < out.left.size(); ++i) {
        int l = std::abs(static_cast<int>(out.left[i])), r = std::abs(static_cast<int>(out.right[i]));
        if (l == 0 && r == 0) {
            ++quiet;
            continue;
        }
        if (quiet > 2205) stretches.emplace_back();
        quiet = 0;
        stretches.back().left = std::max(stretches.back().left, l);
        stretches.back().right = std::max(stretches.back().right, r);
    }
    ASSERT_EQ(stretches.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NEAR(stretches[i].left, cases[i].left, 300) << "case " << i;
        EXPECT_NEAR(stretches[i].right, cases[i].right, 300) << "case " << i;
    }
    // The full-gain effect sounds through its whole quarter second, not a click.
    long loud = std::count_if(out.left.begin(), out.left.end(), [](std::int16_t v) { return std::abs(v) > 1000; });
    EXPECT_GT(loud, 9000);
}

TEST_F(SdlAudioTest, NothingReachesTheOutputWithTheEffectsOff) {
    audio->setEffectsVolume(0);
    EXPECT_EQ(audio->playEffect("tone.wav"), 0u);
    EXPECT_EQ(audio->playEffect("tone.wav", true, 1.0f, 0.0f, 1.0f), 0u);
    audio->setEffectsVolume(1);
    EXPECT_EQ(audio->playEffect("tone.wav", false, 1.0f, 0.0f, 0.0f), 0u);  // gain 0 is off too
    runUntil(0.5);
    Output out = finish();
    EXPECT_EQ(out.peakLeft(), 0);
    EXPECT_EQ(out.peakRight(), 0);
}

TEST_F(SdlAudioTest, SwitchingEffectsOffSilencesALoopAlreadyPlaying) {
    ASSERT_NE(audio->playEffect("tone.wav", true), 0u);
    runUntil(0.3);
    audio->setEffectsVolume(0);
    // What the device had mixed before may still come out; a few buffers later it is silent.
    std::size_t quietFrom = static_cast<std::size_t>(bytesOut() / 4) + 3 * 4096;
    runUntil(static_cast<double>(quietFrom) / 44100 + 0.3);
    EXPECT_TRUE(audio->anyEffectPlaying());  // still looping, but unheard
    Output out = finish();
    EXPECT_GT(out.peakLeft(), 12000);
    EXPECT_EQ(out.peakLeft(quietFrom), 0);
    EXPECT_EQ(out.peakRight(quietFrom), 0);
}

TEST_F(SdlAudioTest, MusicPlaysPausesResumesAndStops) {
    audio->playMusic("tone.wav", true);
    EXPECT_TRUE(audio->isMusicPlaying());
    runUntil(0.6);  // longer than the track: it loops
    EXPECT_TRUE(audio->isMusicPlaying());
    audio->pauseMusic();
    EXPECT_FALSE(audio->isMusicPlaying());
    audio->resumeMusic();
    EXPECT_TRUE(audio->isMusicPlaying());
    audio->stopMusic();
    EXPECT_FALSE(audio->isMusicPlaying());
    Output out = finish();
    EXPECT_GT(out.peakLeft(), 12000);
}

// Music switched off keeps playing for the game, unheard and undecoded, and is heard again once
// switched back on; paused meanwhile, it stays paused.
TEST_F(SdlAudioTest, MusicAtVolumeZeroPlaysOnUnheardAndComesBack) {
    audio->setMusicVolume(0);
    audio->playMusic("tone.wav", true);
    runUntil(0.3);
    EXPECT_TRUE(audio->isMusicPlaying());
    audio->pauseMusic();
    EXPECT_FALSE(audio->isMusicPlaying());
    audio->setMusicVolume(1);
    EXPECT_FALSE(audio->isMusicPlaying());  // the game's pause holds
    std::size_t silentUntil = static_cast<std::size_t>(bytesOut() / 4);
    runUntil(static_cast<double>(silentUntil) / 44100 + 0.2);
    audio->resumeMusic();
    EXPECT_TRUE(audio->isMusicPlaying());
    std::size_t heardFrom = static_cast<std::size_t>(bytesOut() / 4);
    runUntil(static_cast<double>(heardFrom) / 44100 + 0.6);
    Output out = finish();
    EXPECT_EQ(Output::peak({out.left.begin(), out.left.begin() + static_cast<long>(std::min(silentUntil, out.left.size()))}, 0), 0);
    EXPECT_GT(out.peakLeft(heardFrom), 12000);
}

TEST_F(SdlAudioTest, MissingAndBrokenFilesPlayNothingAndDoNotCrash) {
    std::ofstream(dir.file("broken.wav"), std::ios::binary) << "RIFF not really a wave file";
    audio->preloadEffect("missing.wav");
    audio->preloadEffect("broken.wav");  // kept as bytes: found bad when first played
    EXPECT_EQ(audio->playEffect("missing.wav"), 0u);
    EXPECT_EQ(audio->playEffect("broken.wav"), 0u);
    EXPECT_EQ(audio->playEffect("broken.wav"), 0u);
    EXPECT_EQ(audio->playEffect("../escape.wav"), 0u);
    audio->playMusic("missing.mp3", true);
    EXPECT_FALSE(audio->isMusicPlaying());
    audio->playMusic("broken.wav", false);
    EXPECT_FALSE(audio->isMusicPlaying());
    audio->preloadEffect("tone.wav");
    EXPECT_NE(audio->playEffect("tone.wav"), 0u);  // and the good ones still play, preloaded or not
    EXPECT_NE(audio->playEffect("tone.wav"), 0u);
}

// SDL's audio threads of this process, by name.
int audioThreads() {
    int n = 0;
    for (const auto& t : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(t.path() / "comm");
        std::string name;
        std::getline(comm, name);
        n += name.rfind("SDLAudio", 0) == 0;
    }
    return n;
}
// A new thread names itself once it runs: waits for that.
int audioThreadsOnceNamed(int want) {
    for (int i = 0; i < 2000 && audioThreads() != want; ++i) SDL_Delay(1);
    return audioThreads();
}

// Once nothing is heard the device closes, and no audio thread runs; the next sound opens it.
TEST_F(SdlAudioTest, TheDeviceClosesWhileNothingIsHeardAndOpensForTheNextSound) {
    ASSERT_EQ(audioThreadsOnceNamed(1), 1);
    audio->playMusic("tone.wav", true);
    audio->closeWhileSilent();
    EXPECT_TRUE(audio->deviceRunning());  // music is heard
    audio->stopMusic();
    ASSERT_NE(audio->playEffect("tone.wav"), 0u);
    EXPECT_GT(audio->silentIn(), 0.0);
    audio->closeWhileSilent();
    EXPECT_TRUE(audio->deviceRunning());  // the effect sounds on
    for (int i = 0; i < 2000 && audio->silentIn() > 0; ++i) SDL_Delay(5);
    ASSERT_EQ(audio->silentIn(), 0.0);
    audio->closeWhileSilent();
    EXPECT_FALSE(audio->deviceRunning());
    EXPECT_EQ(audioThreads(), 0);

    // Music switched off plays on for the game without the device; switched on, it is heard.
    audio->setMusicVolume(0);
    audio->playMusic("tone.wav", true);
    EXPECT_TRUE(audio->isMusicPlaying());
    EXPECT_FALSE(audio->deviceRunning());
    audio->setMusicVolume(1);
    EXPECT_TRUE(audio->deviceRunning());
    EXPECT_EQ(audioThreadsOnceNamed(1), 1);
    runUntil(0.3);  // the device opened again writes its file anew
    Output out = finish();
    EXPECT_GT(out.peakLeft(), 12000);
}

// The game's own MP3 content: an effect and the looping music reach the output.
TEST_F(SdlAudioTest, Mp3EffectAndMusicAreHeard) {
    FileSystem::setResourceRoot(GF_BINARY_DIR);
    FileSystem::setSearchPaths({"res/sound"});
    if (!std::filesystem::exists(std::string(GF_BINARY_DIR) + "/res/sound/plinkett_bg.mp3"))
        GTEST_SKIP() << "the content is not built";
    ASSERT_NE(audio->playEffect("plinkett_menu.mp3"), 0u);
    runUntilEffectsEnd();
    audio->playMusic("plinkett_bg.mp3", true);
    std::size_t musicFrom = static_cast<std::size_t>(bytesOut() / 4);
    runUntil(static_cast<double>(musicFrom) / 44100 + 0.5);
    EXPECT_TRUE(audio->isMusicPlaying());
    Output out = finish();
    EXPECT_GT(Output::peak({out.left.begin(), out.left.begin() + static_cast<long>(std::min(musicFrom, out.left.size()))}, 0), 3000);
    EXPECT_GT(out.peakLeft(musicFrom), 3000);
}

TEST_F(SdlAudioTest, PitchedEffectPlaysFasterAndShorter) {
    ASSERT_NE(audio->playEffect("tone.wav", false, 2.0f), 0u);
    runUntilEffectsEnd();
    Output out = finish();
    // Half of the quarter second, at twice the 440 Hz: 880 Hz crosses zero 220 times in 0.125 s.
    long loud = std::count_if(out.left.begin(), out.left.end(), [](std::int16_t v) { return std::abs(v) > 1000; });
    EXPECT_NEAR(loud, 0.125 * 44100 * 0.96, 600);
    int crossings = 0;
    for (std::size_t i = 1; i < out.left.size(); ++i) crossings += (out.left[i - 1] < 0) != (out.left[i] < 0);
    EXPECT_NEAR(crossings, 220, 6);
}

TEST(SdlAudioFallback, WithoutTheAskedDeviceTheGameRunsOnASilentOne) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        SdlAudio audio;
        EXPECT_TRUE(audio.isOpen());
        EXPECT_EQ(audio.driverName(), "dummy");
        TempDir dir;
        FileSystem::setResourceRoot(dir.path());
        ASSERT_TRUE(writeToneWav(dir.file("tone.wav"), 0.1, 440));
        EXPECT_NE(audio.playEffect("tone.wav"), 0u);
    }
    unsetenv("SDL_AUDIODRIVER");
}

TEST(SdlAudioResample, PitchScalesTheLengthAndInterpolatesBetweenFrames) {
    // A mono ramp 0, 100, 200, ...
    std::vector<std::int16_t> ramp;
    for (int i = 0; i < 100; ++i) ramp.push_back(static_cast<std::int16_t>(i * 100));
    auto bytes = reinterpret_cast<const std::uint8_t*>(ramp.data());
    struct Case {
        float pitch;
        std::size_t frames;
        std::int16_t third;  // the value of output frame 3
    } cases[] = {{2.0f, 50, 600}, {0.5f, 200, 150}, {1.5f, 66, 450}, {1.0f, 100, 300}};
    for (const auto& c : cases) {
        auto out = SdlAudio::resample(bytes, ramp.size() * 2, 1, AUDIO_S16SYS, c.pitch);
        ASSERT_EQ(out.size(), c.frames * 2) << c.pitch;
        std::int16_t v;
        std::memcpy(&v, out.data() + 6, 2);
        EXPECT_EQ(v, c.third) << c.pitch;
    }
    // Stereo keeps its channels apart.
    std::vector<std::int16_t> stereo = {1000, -1000, 2000, -2000, 3000, -3000, 4000, -4000};
    auto s = SdlAudio::resample(reinterpret_cast<const std::uint8_t*>(stereo.data()), stereo.size() * 2, 2,
                                AUDIO_S16SYS, 0.5f);
    ASSERT_EQ(s.size(), 8u * 2 * 2);  // four frames become eight
    std::int16_t f1[2];
    std::memcpy(f1, s.data() + 4, 4);
    EXPECT_EQ(f1[0], 1500);
    EXPECT_EQ(f1[1], -1500);
    // A format it does not resample comes back as it was.
    std::vector<std::uint8_t> u8 = {1, 2, 3, 4};
    EXPECT_EQ(SdlAudio::resample(u8.data(), u8.size(), 1, AUDIO_U8, 2.0f), u8);
}

}  // namespace
}  // namespace gf::test
