#pragma once
// Turns the stack of an unhandled exception into readable signature lines for
// the program log and the vendor report: "Sub Name( int32, string )", "Function
// Name( … ) as T". Frames of the start-up chain and the event loop, and frames
// without a symbol, are dropped. Stateless; safe from any thread.

#include "platform/Exceptions.h"

#include <string>
#include <string_view>
#include <vector>

namespace core::StackCleaner {

// The stack the exception captured, cleaned frame by frame, in stack order.
std::vector<std::string> CleanStack(const platform::RuntimeException &exception);
std::vector<std::string> CleanStack(const platform::ExceptionReport &report);
// Raw frames as platform::captureStack gives them ("binary(_ZN4core3fooEi+0x1f)
// [0x…]").
std::vector<std::string> CleanFrames(const std::vector<std::string> &frames);
// One raw C++ frame to its line, or "" when it is dropped.
std::string CleanNativeFrame(std::string_view frame);

// One encoded frame name "Name%Return%Params" to its line, or "" when it is
// dropped.
std::string CleanMangledFunction(std::string_view frame);
// The texts of a run of type codes ("o<Track>&b" → "Track", "byref boolean").
std::vector<std::string> ParseParams(std::string_view codes);

} // namespace core::StackCleaner
