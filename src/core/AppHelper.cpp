/*
 * Builds the path of the per-version data folder from program name and version, makes the folder
 * when missing, and compares dotted versions. The folder functions go through one creating call,
 * so merely asking for a path can write to the disk.
 */
#include "core/AppHelper.h"

#include "core/FolderItemHelper.h"
#include "platform/SpecialFolders.h"
#include "platform/Text.h"

#include <algorithm>

namespace core::AppHelper {

std::string Name(const AppIdentity &app)
{
    return FolderItemHelper::NameWithoutExtension(platform::FolderItem(app.programName));
}

platform::Result<platform::FolderItem> CreateApplicationData(const AppIdentity &app)
{
    const platform::FolderItem folder = platform::applicationDataFolder().child(Name(app) + " " + app.versionNumber);
    if (folder.isNull())
        return platform::makeError(platform::Error::Code::Refused, "program name or version is not a folder name",
                                   Name(app) + " " + app.versionNumber);
    if (folder.isDirectory())
        return folder;
    auto made = folder.createAsFolder(true);
    if (!made)
        return made.error();
    return folder;
}

platform::FolderItem ApplicationData(const AppIdentity &app)
{
    auto folder = CreateApplicationData(app);
    if (folder)
        return folder.value();
    // The path is given even though the folder could not be made, so file operations under it can
    // still fail.
    return platform::applicationDataFolder().child(Name(app) + " " + app.versionNumber);
}

platform::FolderItem UnfinishedCopiesFolder(const AppIdentity &app)
{
    return ApplicationData(app).child("Unfinished Copies");
}

bool IsVersion1LessThanOrEqual(std::string_view version1, std::string_view version2)
{
    auto parts1 = text::split(version1, ".");
    auto parts2 = text::split(version2, ".");
    const std::size_t n = std::max(parts1.size(), parts2.size());
    // Padding gives both lists one length: "10.2" against "10.2.1" becomes 10, 2, 0 against 10, 2,
    // 1, and the last pair answers true.
    parts1.resize(n, "0");
    parts2.resize(n, "0");
    for (std::size_t i = 0; i < n; ++i) {
        const double a = text::leadingNumber(parts1[i]);
        const double b = text::leadingNumber(parts2[i]);
        if (a < b)
            return true;
        if (b < a)
            return false;
    }
    return true;
}

} // namespace core::AppHelper
