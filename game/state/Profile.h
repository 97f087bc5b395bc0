// The process-wide holder of the player profile, the sound switches, the coin listeners and the
// saved boards. Everything is class-level; the store is reached through gEnv (or, before launch
// has filled gEnv, the engine's own store) and every setter writes through before it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/state/CoinListener.h"
#include "game/state/SavedBoards.h"
#include "game/state/PlayerData.h"
#include "rules/Deal.h"
#include "rules/DealId.h"

// A game that has ended: its mode (0 level, 1 classic, 2 survival), final score, deal number and
// its place in the mode's high-score table (1 to 10; 0 when it is not in it).
struct FinishedGame {
    int mode = -1;
    int finalScore = 0;
    std::uint32_t deal = 0;
    int place = 0;
    bool daily = false;     // a classic game of today's daily deal
    bool usedUndo = false;  // a move of it was undone (a daily game so played is not ranked)
};

class Profile : public gf::Object {
public:
    ~Profile() override;

    // Creates the one object on the first call and reads the two sound switches; later calls
    // only return it.
    static Profile* getInstance();

    // --- profile and saved boards in the store ("data", "mtdata") ---
    static void loadData();  // loads both records, recomputes the flags, gives the first-run grant
    static void saveData();  // writes both records, recomputes the flags

    // --- profile setters; each one saves ---
    static void setCurScore(int score);
    static void setCurLevel(int level);             // negative levels are stored as 0
    static void setCasualGameMaxScore(int score);   // only a higher score is stored (and saved)
    static void setClassicGameMaxScore(int score);  // likewise
    static void setSurviveGameMaxScore(int score);  // likewise
    static void setClassicCurScore(int score);
    static void setSurviveCurScore(int score);
    // Coins never go below 0; saves, then tells every coin listener.
    static void addCoins(int delta);
    static int getItemCount(int item);              // items 1 to 3; 0 for any other number
    static void setItemCount(int item, int count);  // items 1 to 3; saves in any case
    static int getClickPattern();
    static void setClickPattern(int mode);

    // --- daily bonus ---
    static bool checkAwardTime();  // whether today is later than the stored bonus date
    static void writeAwardTime();  // stores today as the bonus date

    // --- numbered deals ---
    // The number of the next new board: the one asked for (--deal, "play deal"), which is then
    // used up, else a random one.
    static std::uint32_t takeDeal();
    // The deal of the board a mode (0 level, 1 classic, 2 survival) plays, kept with its saved
    // board ("casualdeal", "classicdeal", "survivedeal" and the tiles dealt so far, "…drawn").
    static void saveDeal(int mode, const rules::Deal& deal);
    // The saved deal of a mode in part `part`; number 0 when the store kept none.
    static rules::Deal savedDeal(int mode, std::uint32_t part);
    // The game that ended last (the result screen shows its deal).
    static inline FinishedGame lastGame;
    // The deal number the next new board takes (0: none asked for).
    static inline std::uint32_t requestedDeal = 0;
    // A deal id from outside (a link to the page, --open-deal), as given: the menu opens it in the
    // classic mode once it is up, asking first when a classic game is in progress, or says why it
    // cannot.
    static inline std::optional<std::string> linkedDeal;

    // Sends the three best scores to the leaderboards (survival, classic, level mode).
    static void reportScore();

    // --- sound ---
    // Plays an effect once (no loop, pitch 1, pan 0, gain 1) when SoundOn.
    static void playSoundEffect(const char* file);
    // Restarts the music with the file; its volume is 0.2 when MusicOn, else 0 (it still plays).
    static void playMusic(const char* file, bool loop);
    // "plinkett_click2.mp3", the sound of every button, through the sound switch.
    static void playClickSound() { playSoundEffect("plinkett_click2.mp3"); }
    // The sound-effect switch: toggles SoundOn, sets the effect volume to 0 or 0.8, stores
    // "soundeffect" 0 or 1 and flushes. Returns the new state.
    static bool switchSound();
    // The music switch: toggles MusicOn, sets the music volume to 0 or 0.2 (the music keeps
    // playing), stores "soundmusic" 0 or 1 and flushes. Returns the new state.
    static bool switchMusic();

    // --- motion ---
    // The player's choice of motion, stored as "reducedmotion": -1 follow the system (also when
    // nothing is stored), 0 full motion, 1 less motion. Setting it stores it and applies it.
    static int getMotionSetting();
    static void setMotionSetting(int setting);
    // Whether the system asks for less motion (the browser's prefers-reduced-motion, the desktop's
    // --reduced-motion); a front end sets it, then applies the setting.
    static inline bool systemPrefersReducedMotion = false;
    // Tells the engine whether to move less, from the setting and the system's preference.
    static void applyMotionSetting();
    // Whether the screen moves less now (the shakes and flying numbers are left out).
    static bool reducedMotion();

    // --- the look ---
    // The themes by number: 0 the night look, 1 light, 2 high contrast; their folder names under
    // res/themes/ ("" for the night look, whose pictures are res/'s own).
    static constexpr const char* kThemeNames[3] = {"night", "light", "contrast"};
    // The player's choice, stored as "theme": -1 follow the system (also when nothing or a value
    // out of range is stored), else a theme's number. It takes effect at the next start.
    static int getThemeSetting();
    static void setThemeSetting(int setting);
    // The theme the system asks for (the browser's prefers-color-scheme and prefers-contrast), and
    // one asked for on the command line for this run (-1: none); front ends set them before launch.
    static inline int systemTheme = 0;
    static inline int themeForThisRun = -1;
    // The theme for this start: this run's, else the player's choice, else the system's.
    static int theme();
    // The theme the pictures were found with at launch.
    static inline int themeInUse = 0;

    // --- the language ---
    // The player's choice, stored as "language": -1 follow the system (also for nothing or a value
    // out of range), else an index into gameLanguages() (0 English, 1 German, 2 French, 3 Spanish,
    // 4 Russian). It takes effect at the next start.
    static int getLanguageSetting();
    static void setLanguageSetting(int setting);
    // The system's locale or the browser's language ("de_DE.UTF-8", "fr-CA"), and one asked for on
    // the command line for this run (""); front ends set them before launch.
    static inline std::string systemLanguage;
    static inline std::string languageForThisRun;
    // The language for this start, as gameLanguages() names it.
    static std::string language();

    // --- coin listeners (not owned) ---
    static void registerCoinListener(CoinListener* listener);
    // A listener may unregister itself (or another) while it is being told.
    static void unRegisterCoinListener(CoinListener* listener);

    // --- saved boards ---
    static bool validMatrixData();         // any level-mode cell not -1
    static bool validClassicMatrixData();  // any classic cell not -1
    static bool validSurviveMatrixData();  // any survival cell not -1
    static void resetMatrixData();         // empties the level-mode board, clears matrixProgressValid
    static void resetClassicMatrixData();  // empties the classic board
    static void resetSurviveMatrixData();  // empties the survival board

    // Tests only: puts every class-level member back to its process-start value and drops the
    // one object, so that each test starts like a fresh process.
    static void resetForTests();

    static inline PlayerData playerData{};
    static inline SavedBoards playerMatrixData{};
    static inline bool matrixProgressValid = false;
    static inline bool classicMatrixProgressValid = false;
    static inline bool surviveMatrixProgressValid = false;
    static inline bool SoundOn = true;
    static inline bool MusicOn = true;
    static inline std::vector<CoinListener*> coinChangeListenerArray;

private:
    Profile() = default;
    static void updateProgressFlags();
    static void notifyCoinListeners();

    static inline Profile* s_instance = nullptr;
    // Positions of the notifications running now (one per nested addCoins), kept right when a
    // listener leaves the list during a notification.
    static inline std::vector<std::size_t*> s_notifyCursors;
};
