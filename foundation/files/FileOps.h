#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Plain file operations used across the client.
namespace zorva::Utils {

bool isFileExisted(const std::filesystem::path& path);
// The size entry of the item's attributes in bytes (for a folder, the folder's own entry, not the
// size of its content); nothing when the attributes cannot be read.
std::optional<std::uint64_t> getFileSize(const std::filesystem::path& path);
// Removes the item, a folder with its content.
bool removeFile(const std::filesystem::path& path);
// Moves an item; fails (and says so on the console) when the destination exists already.
bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to);
// Puts the file at the destination's place in one step, replacing what is there: a reader sees the
// old content or the new, never a part. Across file systems the copy is made beside the destination
// first. Fails (and says so in the log) when the source cannot be moved; the destination stays.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);
// The same move, with the reason of a failure.
bool moveItem(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);
// A trace for the person at the console (standard error unless the logger was given another
// console): it never goes into the log file that feedback uploads carry.
void consoleLog(const std::string& text);

}  // namespace zorva::Utils
