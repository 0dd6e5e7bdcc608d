#pragma once
// The stand-in's "compile" of a handler library: it checks the frame of every handler ("on
// name(params)" … "end name", with balanced tell and if blocks inside) and that each one is a
// handler the stand-in can run with that many parameters. Pure; any thread.

#include "platform/Result.h"

#include <map>
#include <string>

namespace itunes_host {

// Handler name (lower case) → number of parameters.
using HandlerTable = std::map<std::string, std::size_t>;

// The handlers the stand-in implements, with their parameter counts.
const HandlerTable &knownHandlers();

// The handlers the text defines; a compile error (Code::Damaged, the line in `where`) for a
// malformed frame or a handler the stand-in does not know.
platform::Result<HandlerTable> compileHandlers(const std::string &text);

} // namespace itunes_host
