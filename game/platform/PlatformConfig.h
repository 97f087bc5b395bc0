// The platform side's configured values, in one place: leaderboard identifiers, store links and
// the share text.
#pragma once

#include <string_view>

namespace PlatformConfig {

// The Java class whose static methods carry the platform requests.
inline constexpr const char* kUtilsClass = "com/Tamberlox/tools/utils";

// One leaderboard per mode (18 characters each).
inline constexpr std::string_view kCasualLeaderboard = "CgkIq8n1xMQbEAIQAQ";
inline constexpr std::string_view kClassicLeaderboard = "CgkIq8n1xMQbEAIQAg";
inline constexpr std::string_view kSurviveLeaderboard = "CgkIq8n1xMQbEAIQAw";
static_assert(kCasualLeaderboard.size() == 18 && kClassicLeaderboard.size() == 18 &&
              kSurviveLeaderboard.size() == 18);

// The game's store page (rating, comments) and the publisher's other games.
inline constexpr std::string_view kStoreLink = "https://play.google.com/store/apps/details?id=com.Tamberlox.glimmerfold";
inline constexpr std::string_view kOtherAppsLink = "https://play.google.com/store/apps/developer?id=Tamberlox";

inline constexpr std::string_view kShareText =
    "I am popping tiles in glimmerFold! Can you beat my score? "
    "https://play.google.com/store/apps/details?id=com.Tamberlox.glimmerfold";

}  // namespace PlatformConfig
