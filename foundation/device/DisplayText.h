#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Clock.h"

// Chinese display texts of time stamps, birthdays, ages, durations and byte counts.
namespace zorva::Utils {

// Shown while a profile is still being fetched.
inline constexpr std::string_view kReadingPlaceholder = "正在读取...";

// A relative time of a stamp (seconds since 1970 UTC) in local time; empty for 0. A stamp in the
// future reads as one second ago.
std::string getDisplayTime(std::int32_t stamp, bool useShortFormat, WallTime now = Clock::system()->wallNow());
// "yyyy年MM月dd日" of an 8-character "yyyyMMdd" text as written, else the placeholder.
std::string getDisplayBirthday(std::string_view birthday);
// The age in whole years on today's local date (0 for a birthday still to come); the placeholder for
// an empty text; empty for any other length or for a text that is no "yyyyMMdd" date.
std::string getDisplayAge(std::string_view birthday, WallTime now = Clock::system()->wallNow());
// "mm:ss" of a duration in seconds; minutes are not wrapped into hours.
std::string getDisplayElappsedTime(std::int32_t seconds);
// A byte count as GB, MB or KB.
std::string getDispFlowSize(float size);

}  // namespace zorva::Utils
