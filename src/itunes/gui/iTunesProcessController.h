#pragma once
// Before an import: asks the user's leave to open iTunes, launches it through the installed
// ScriptHost and waits, boundedly and with Cancel, until the process check sees it. GUI
// thread only; the window keeps drawing while it waits.

#include "itunes/iTunesSpecialFolder.h"
#include "platform/Clock.h"
#include "platform/Result.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace itunes::iTunesProcessController {

struct WaitOptions {
    std::chrono::milliseconds bound{std::chrono::seconds(60)};
    std::chrono::milliseconds pollInterval{250};
    std::function<platform::TimePoint()> clock; // platform::now when empty
    std::optional<iTunesFolders> folders;       // the user's own when empty
    std::string programName;                    // the program's own name when empty
};

// The message reads the program's name (options.programName) + " needs to open iTunes to
// continue."; explanation is the smaller text below it. True when iTunes runs; false when the
// user declined or cancelled the wait, when the launch failed, or when iTunes did not come up
// within the bound.
bool AbleToOpen(const std::string &explanation, QWidget *parent = nullptr, const WaitOptions &options = {});
// The same question, telling the two ways it can end without iTunes apart: false when the user
// declined or cancelled the wait; an error, with words for the user, when iTunes could not be
// launched or did not come up within the bound.
platform::Result<bool> TryToOpen(const std::string &explanation, QWidget *parent = nullptr,
                                 const WaitOptions &options = {});

} // namespace itunes::iTunesProcessController
