// Loads arbitrary bytes as a preference file, plain and through decryption, and writes back
// whatever store came out: the loader must never read outside the bytes or fail to give a store.

#include "core/BPrefs.h"
#include "platform/Dictionary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::string key = core::BPrefs::GenerateKey("fuzz seed");
    const auto prefs = core::BPrefs::ReadPrefsBytes(std::span(data, size), key);
    if (!prefs)
        std::abort();
    // A store that was read can always be written again (every value read has a block).
    if (!core::BPrefs::WritePrefsBytes(*prefs, false, key).ok())
        std::abort();
    return 0;
}
