#pragma once
// Writes a property-list tree as text in iTunes' own library layout: tab-indented, one key and
// its value per line, containers opened on the line after their key, numeric entities for
// the characters XML reserves. Pure; any thread.

#include <plist/plist.h>

#include <string>

namespace itunes_host {

std::string writeLibraryXml(plist_t root);

} // namespace itunes_host
