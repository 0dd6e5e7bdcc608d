/*
 * Sets up the preference store's encryption and seed once, then reads and writes two flags in it.
 * Flag operations call Initialize first, because the store derives its key when it loads. The
 * computer-information flag is a separate atomic that never reaches the store.
 */
#include "core/HVXPrefs.h"

#include "core/BPrefs.h"

#include <atomic>
#include <mutex>

namespace core::HVXPrefs {

namespace {
std::mutex g_mutex;
bool g_initialized = false;
std::string g_seed;
std::atomic<bool> g_computerInformationCreated{false};

platform::Result<void> markAndSave(const char *key)
{
    Initialize();
    // The flag stays set in memory when Save fails, so later queries in this run still see it.
    BPrefs::SetValue(key, true);
    return BPrefs::Save();
}
} // namespace

void Configure(const std::string &seed)
{
    std::lock_guard lock(g_mutex);
    g_seed = seed;
    // Before initialization the seed is only remembered, and Initialize passes it on.
    if (g_initialized)
        BPrefs::SetSeedKey(g_seed);
}

void Initialize()
{
    std::lock_guard lock(g_mutex);
    if (g_initialized)
        return;
    g_initialized = true;
    BPrefs::SetUseEncryption(true);
    BPrefs::SetSeedKey(g_seed);
}

platform::Result<void> MarkEulaAgreed()
{
    return markAndSave("Eula");
}

bool IsEulaAccepted()
{
    Initialize();
    if (!BPrefs::HasKey("Eula"))
        return false;
    const platform::Variant value = BPrefs::Value("Eula");
    // The type test guards as<bool>, so a value of another type counts as not accepted.
    return value.is<bool>() && value.as<bool>();
}

platform::Result<void> MarkFeedbackSent()
{
    return markAndSave("Feedback");
}

bool IsFeedbackSubmitted()
{
    Initialize();
    return BPrefs::HasKey("Feedback");
}

bool IsComputerInformationCreated()
{
    return g_computerInformationCreated.load();
}

void SetIsComputerInformationCreated(bool created)
{
    g_computerInformationCreated.store(created);
}

void ResetForTests()
{
    {
        std::lock_guard lock(g_mutex);
        g_initialized = false;
        g_seed.clear();
    }
    g_computerInformationCreated.store(false);
    BPrefs::ResetForTests();
}

} // namespace core::HVXPrefs
