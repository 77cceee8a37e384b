#pragma once
// Resident pages of mapped files that hold only the files' own content: the system can read them
// again whenever they are touched, so a program at rest can give them back without losing anything.
#include <functional>
#include <string>
#include <string_view>

namespace zorva {

// Gives back the resident pages of the process's read-only mappings of the files `which` accepts
// (by path), where no page was ever written (a library's relocated tables, say, are left alone).
// What is read later is read again from the file.
void releaseCleanFilePages(const std::function<bool(std::string_view path)>& which);

// Whether the path names a font file (what the text drawing maps and reads glyphs from).
bool isFontFile(std::string_view path);

// Gives back the resident pages of the font files the process maps: drawing text reads the glyphs
// it has not drawn yet from the font's file, and each new glyph keeps the pages around it resident
// (some 2 MB of a CJK font after half an hour of chats and rooms). The glyphs drawn are kept in
// the text drawing's own caches: those are not read from the file again.
void releaseFontPages();

}  // namespace zorva
