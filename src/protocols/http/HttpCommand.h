#pragma once
// The free HTTP command: a GET of whatever path the user typed, at the camera's base URL,
// whichever protocol found the camera. Its own folder, a peer of the protocols, because it
// speaks none of them: it only needs the camera's address and account.
//
// Threads: any.

#include <string>
#include <string_view>

#include "model/CameraRecord.h"

namespace orv {

// The URL of a free command: the text after the base URL, with a "/" put between when the
// text does not begin with one, and every space written as %20 (a space would end the
// request line's target and let the rest pass for the protocol version).
std::string HttpCommandUrl(std::string_view base_url, std::string_view command);
std::string HttpCommandUrl(const CameraRecord& camera, std::string_view command);
// True when `path` holds a byte that would end or forge a request line.
bool HasControlCharacter(std::string_view path);
// Every line end becomes CR LF (the command log's answer).
std::string NormaliseLineEnds(std::string_view text);

}  // namespace orv
