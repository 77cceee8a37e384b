#pragma once

// The stored text of a friend invitation: the request's invite code, a colon, then the requester's
// verification text. The code is written with its colons (and percent signs) escaped, so that the
// first colon always ends it and an answer sends the code back whole.
//
// A verification text that ends with U+0001 tells that the requester has the receiver in the phone
// book. Any requester can put it there: it changes what the request list shows and how it sorts,
// and nothing else.

#include <string>
#include <string_view>

namespace zorva {

inline constexpr char kPhoneBookMarker = '\x01';

std::string friendInviteText(std::string_view inviteCode, std::string_view verify);
// The code as the request carried it; none when the text holds no colon.
bool friendInviteCode(std::string_view inviteText, std::string& code);
// What follows the first colon, or the whole text when it holds none.
std::string friendInviteVerifyText(std::string_view inviteText);
bool endsWithPhoneBookMarker(std::string_view text);
// The text without any U+0001: what a person types can never carry the marker.
std::string withoutPhoneBookMarker(std::string_view text);

}  // namespace zorva
