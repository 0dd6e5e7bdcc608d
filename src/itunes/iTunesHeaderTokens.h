#pragma once
// The header keys of the library file and the handlers that store them in an iTunesClass.
// Built once, never changed; any thread.

#include "itunes/LibraryScan.h"

namespace itunes {

class iTunesClass;

const KeyTokenizer<iTunesClass> &iTunesHeaderTokens();

} // namespace itunes
