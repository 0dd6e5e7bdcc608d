/*
 * Finds the user's folders from environment variables or Qt, and falls back to a place under the
 * home folder where those give nothing usable.
 */
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>

namespace platform {

namespace {
std::filesystem::path env(const char *name)
{
    const char *v = std::getenv(name);
    // A variable set to empty counts as unset.
    return v && *v ? std::filesystem::path(v) : std::filesystem::path();
}

FolderItem standard(QStandardPaths::StandardLocation location, const char *fallback)
{
    const QString path = QStandardPaths::writableLocation(location);
    // An answer equal to the home folder counts as none, so the desktop becomes "Desktop" under
    // home, not home itself.
    if (!path.isEmpty() && path != QDir::homePath())
        return FolderItem(path.toStdString());
    return homeFolder().child(fallback);
}
} // namespace

FolderItem homeFolder()
{
    const auto home = env("HOME");
    return FolderItem(home.empty() ? std::filesystem::path(QDir::homePath().toStdString()) : home);
}

FolderItem applicationDataFolder()
{
    const auto xdg = env("XDG_DATA_HOME");
    return FolderItem(xdg.empty() ? homeFolder().path() / ".local" / "share" : xdg);
}

FolderItem desktopFolder()
{
    return standard(QStandardPaths::DesktopLocation, "Desktop");
}

FolderItem musicFolder()
{
    FolderItem music = standard(QStandardPaths::MusicLocation, "Music");
    // A failed creation is not reported; callers may get a path that does not exist.
    if (!music.exists())
        (void)music.createAsFolder(true);
    return music;
}

FolderItem temporaryFolder()
{
    return FolderItem(QDir::tempPath().toStdString());
}

} // namespace platform
