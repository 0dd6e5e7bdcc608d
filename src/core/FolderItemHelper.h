#pragma once
// Two helpers on folder references. Stateless; safe from any thread.

#include "platform/FolderItem.h"

#include <string>

namespace core::FolderItemHelper {

// The item's name, whole: everything after a dot stays.
std::string NameWithoutExtension(const platform::FolderItem &item);

// Deletes a file, a link or a whole folder tree, depth first, entries from the
// last to the first. A link (the item itself included) is removed and never
// followed. A deletion that fails leaves that entry in place and does not stop
// the walk.
void DeleteAll(const platform::FolderItem &item);

} // namespace core::FolderItemHelper
