#pragma once
// The MD5 digest (RFC 1321) of a file's bytes as 32 lower-case hexadecimal digits, read in
// 4000-byte pieces. Used to tell whether the library file changed. Any thread.

#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <string>

namespace itunes::FileHash {

// Empty text for a null reference; an error when the file cannot be read.
platform::Result<std::string> MD5(const platform::FolderItem &file);

} // namespace itunes::FileHash
