#pragma once
// A script host for tests: records every compile, launch and handler call, and answers each
// handler with a set text or error. Thread-safe enough for the GUI tests' timers.

#include "itunes/ScriptHost.h"

#include <functional>
#include <map>
#include <mutex>

namespace fixtures {

class FakeScriptHost : public itunes::ScriptHost, public std::enable_shared_from_this<FakeScriptHost> {
public:
    struct Call {
        std::string handler;
        std::vector<std::string> parameters;
    };

    platform::Result<std::shared_ptr<itunes::CompiledScript>> Compile(const std::string &text) override;
    platform::Result<void> Launch(const platform::FolderItem &application) override;
    platform::Result<void> SaveLibrary() override;
    void DiscardUnsavedChanges() override;

    platform::Result<std::string> answer(const std::string &handler, const std::vector<std::string> &parameters);

    std::mutex mutex;
    int compiles = 0;
    int launches = 0;
    bool failCompile = false;
    bool failLaunch = false;
    int saves = 0;
    int discards = 0;
    bool failSave = false;
    std::vector<std::string> compiledTexts;
    std::vector<Call> calls;
    std::map<std::string, platform::Result<std::string>> answers; // by handler; "" when absent
    // When set, answers "isprocessrunning" (called with the number of checks so far).
    std::function<std::string(int)> running;
    int checks = 0;
};

} // namespace fixtures
