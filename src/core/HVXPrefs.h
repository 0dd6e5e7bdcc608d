#pragma once
// The vendor kit's layer over the preference store: switches encryption on with
// the configured seed once per run and offers the store's two flags by name,
// plus one flag that lives only for the run. Any thread; the store locks
// itself.

#include "platform/Result.h"

#include <string>

namespace core::HVXPrefs {

// The seed the store's key is made from (the ProgramEncryptionSeed setting of
// the application context); the application sets it at start. Until then, and
// when empty, the built-in seed.
void Configure(const std::string &seed);
// Once per run: encryption on, with the configured seed. Every operation below
// calls it first.
void Initialize();

// Records that the licence text was agreed to and saves at once.
platform::Result<void> MarkEulaAgreed();
// True only when "Eula" holds a stored true: a stored false is no agreement.
bool IsEulaAccepted();
// Records that feedback was sent and saves at once.
platform::Result<void> MarkFeedbackSent();
// Whether "Feedback" is present.
bool IsFeedbackSubmitted();

// Set by the vendor-service client once its computer-information call was
// answered; false at every start, never stored.
bool IsComputerInformationCreated();
void SetIsComputerInformationCreated(bool created);

// Back to the state at the start of a run, the seed unset (tests).
void ResetForTests();

} // namespace core::HVXPrefs
