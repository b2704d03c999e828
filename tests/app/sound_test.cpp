// Sound: each sound on its channel, a new sound cutting off its channel, and the persisted
// switch that mutes every channel without stopping it.
#include <gtest/gtest.h>

#include "AppHarness.h"

namespace wickora::test {
namespace {

// Plays sounds through the app's sound object and reads back what the headless audio recorded. A
// name selects a channel from 1 to 4, and stop, pause and resume act on that channel, whatever
// plays there. The on/off switch works through the channels' volume and is stored in the data
// folder, so a second app on the same folder starts with it.
TEST(Sound, EachSoundHasItsChannel) {
    AppHarness h;
    const std::vector<std::pair<std::string, int>> cases{
        {"btnTap", 1}, {"correct", 2}, {"wrong", 2}, {"swipeSound", 1}, {"panelSwipeSound", 1},
        {"quizCounter", 1}, {"quizSound", 3}, {"result", 3}, {"bgmusic", 4}};
    for (const auto& [name, channel] : cases) EXPECT_EQ(h.app->SOUND.getChannel(name), channel) << name;
}

TEST(Sound, APlayCutsOffItsChannelAndMusicLoops) {
    AppHarness h;
    auto& sound = h.app->SOUND;
    sound.play("bgmusic");
    sound.play("btnTap");
    sound.play("btnTap");
    sound.play("quizSound");
    sound.play("result");
    const auto& played = h.platform().soundsPlayed();
    ASSERT_EQ(played.size(), 5u);
    // A loop count of -1 means repeat without end.
    EXPECT_EQ(played[0].loops, -1);
    EXPECT_EQ(played[1].end, tessel::headless::RecordedSound::End::Stopped);  // second tap cut the first
    EXPECT_EQ(played[3].end, tessel::headless::RecordedSound::End::Stopped);  // result replaced the timer sound
    EXPECT_EQ(played[0].end, tessel::headless::RecordedSound::End::Playing);  // other channels go on
    sound.stop("quizSound");  // acts on channel 3, where "result" plays
    EXPECT_EQ(played[4].end, tessel::headless::RecordedSound::End::Stopped);
}

TEST(Sound, PauseAndResumeActOnTheChannel) {
    AppHarness h;
    auto& audio = h.harness.engine().platform().audio();
    h.app->SOUND.play("bgmusic");
    h.app->SOUND.pause("bgmusic");
    EXPECT_TRUE(audio.isPaused(4));
    h.app->SOUND.resume("bgmusic");
    EXPECT_FALSE(audio.isPaused(4));
    EXPECT_TRUE(audio.isActive(4));
}

TEST(Sound, SwitchingOffMutesWithoutStoppingAndSurvivesARestart) {
    // The folder outlives the inner block, whose end closes the first app before the second one
    // opens the same data.
    KeptDataDir dir;
    {
        AppHarness h(dir.path);
        EXPECT_TRUE(h.app->SOUND.getSound());
        h.app->SOUND.play("bgmusic");
        h.app->SOUND.soundOff();
        auto& audio = h.harness.engine().platform().audio();
        // Music keeps its place on channel 4 at volume 0, so switching sound on again needs no new
        // play.
        EXPECT_TRUE(audio.isActive(4));
        for (int ch = 1; ch <= 4; ++ch) EXPECT_EQ(audio.volume(ch), 0) << ch;
    }
    AppHarness h(dir.path);
    auto& audio = h.harness.engine().platform().audio();
    EXPECT_FALSE(h.app->SOUND.getSound());
    for (int ch = 1; ch <= 4; ++ch) EXPECT_EQ(audio.volume(ch), 0) << ch;
    h.app->SOUND.soundOn();
    for (int ch = 1; ch <= 4; ++ch) EXPECT_EQ(audio.volume(ch), 1) << ch;
}

TEST(Sound, PlayWithDelayWaits) {
    AppHarness h;
    // The checks fall at 400 ms and 600 ms, on either side of the 500 ms delay.
    h.app->SOUND.playWithDelay(500, "correct");
    h.advance(400);
    EXPECT_TRUE(h.platform().soundsPlayed().empty());
    h.advance(200);
    ASSERT_EQ(h.platform().soundsPlayed().size(), 1u);
    EXPECT_EQ(h.platform().soundsPlayed()[0].channel, 2);
}

}  // namespace
}  // namespace wickora::test
