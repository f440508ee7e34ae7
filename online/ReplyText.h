#pragma once
#include <string>

#include "engine/net/HttpRequest.h"

namespace Velmora::Tsubaro {

// The log form of a reply: quoted, with line breaks and other control characters written
// out, and cut after a few dozen characters.
std::string QuoteReply(const std::string& text);

// Whether the web service answered `script` at all; when not, warns once that the game plays on
// without it, saying whether the service could not be reached or refused.
bool ServiceReached(const engine::HttpResult& reply, const std::string& script);

}  // namespace Velmora::Tsubaro
