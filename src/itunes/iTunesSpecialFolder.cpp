#include "itunes/iTunesSpecialFolder.h"

#include "itunes/AliasRecord.h"
#include "itunes/Logging.h"
#include "itunes/PropertyList.h"
#include "platform/SpecialFolders.h"
#include "platform/Text.h"

#include <QUrl>

#include <filesystem>

namespace itunes {

using platform::Error;
using platform::FolderItem;
using platform::Result;

namespace {

const char *const kAliasKey = "alis:1:iTunes Library Location";
const char *const kLibraryNames[] = {"iTunes Library.xml", "iTunes Music Library.xml"};

std::optional<FolderItem> libraryIn(const FolderItem &folder)
{
    namespace fs = std::filesystem;
    for (const char *name : kLibraryNames) {
        const FolderItem candidate = folder.child(name);
        if (candidate.isNull())
            continue;
        // A library kept on another disk is often reached through a link the user made: the
        // file it leads to is the library, read and written in its place (replacing the link
        // with a file would cut the user's library in two). Only a file can be a library:
        // reading a FIFO or a device of that name would block start-up or never end.
        std::error_code ec;
        fs::path path = candidate.path();
        if (fs::is_symlink(fs::symlink_status(path, ec))) {
            path = fs::canonical(path, ec);
            if (ec)
                continue;
        }
        if (fs::is_regular_file(fs::symlink_status(path, ec)))
            return FolderItem(path);
    }
    return std::nullopt;
}

// The folder the preferences' alias points at, when there is a readable one.
std::optional<FolderItem> aliasFolder(const FolderItem &prefs)
{
    if (prefs.isNull() || !prefs.exists())
        return std::nullopt;
    auto bytes = prefs.readAll(iTunesSpecialFolder::PrefsCeilingBytes);
    if (!bytes) {
        qCWarning(lcITunes) << "iTunes preferences unreadable:" << bytes.error().describe().c_str();
        return std::nullopt;
    }
    auto list = PropertyList::parse(bytes.value());
    if (!list) {
        qCWarning(lcITunes) << "iTunes preferences are no property list:" << prefs.absolutePath().c_str();
        return std::nullopt;
    }
    const auto data = dataValue(dictItem(list->root(), kAliasKey));
    if (!data)
        return std::nullopt;
    auto alias = AliasRecord::parse(*data);
    if (!alias) {
        qCWarning(lcITunes) << "iTunes library alias unreadable:" << alias.error().describe().c_str();
        return std::nullopt;
    }
    const auto folder = alias->resolveFolder();
    if (!folder) {
        qCInfo(lcITunes) << "iTunes library alias does not resolve; using the Music folder";
        return std::nullopt;
    }
    return FolderItem(*folder);
}

} // namespace

iTunesFolders iTunesFolders::system()
{
    const FolderItem home = platform::homeFolder();
    return {home.child("Library").child("Preferences"), platform::musicFolder(), home.child("Applications")};
}

iTunesFolders iTunesFolders::underHome(const FolderItem &home)
{
    return {home.child("Library").child("Preferences"), home.child("Music"), home.child("Applications")};
}

namespace iTunesSpecialFolder {

FolderItem Prefs(const iTunesFolders &folders)
{
    return folders.preferences.child("com.apple.iTunes.plist");
}

Result<FolderItem> MusicLibraryMac(const iTunesFolders &folders)
{
    // An alias that is stale, or names a folder without a library, falls back to the Music
    // folder: a moved library folder must not hide the library iTunes would make there.
    if (const auto folder = aliasFolder(Prefs(folders)))
        if (const auto library = libraryIn(*folder))
            return *library;
    if (const auto library = libraryIn(folders.music.child("iTunes")))
        return *library;
    return platform::makeError(Error::Code::NotFound, "no iTunes library", folders.music.absolutePath());
}

Result<FolderItem> MusicLibrary(const iTunesFolders &folders)
{
    return MusicLibraryMac(folders);
}

FolderItem DefaultLibrary(const iTunesFolders &folders)
{
    return folders.music.child("iTunes").child(kLibraryNames[0]);
}

FolderItem iTunesApplication(const iTunesFolders &folders)
{
    return folders.applications.child("iTunes.app");
}

FolderItem GetFolderItemFromFileURL(const std::string &url)
{
    // Only the URL's own host part may be "localhost"; the same letters further on are path.
    std::string fixed = url;
    const std::string localhost = "file://localhost/";
    if (text::startsWithIgnoreCase(fixed, localhost))
        fixed.replace(0, localhost.size(), "file:///");
    const QUrl parsed(QString::fromStdString(fixed), QUrl::StrictMode);
    // A file on another host is not a file here, even where the same path exists locally.
    if (!parsed.isValid() || !parsed.isLocalFile() || !parsed.host().isEmpty())
        return {};
    const QString path = parsed.toLocalFile();
    if (path.isEmpty() || !path.startsWith('/') || path.startsWith(QStringLiteral("//")))
        return {};
    return FolderItem(path.toStdString());
}

std::string FileURLFromPath(const std::filesystem::path &path)
{
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path.string()));
    const QByteArray encoded = url.toEncoded(); // "file:///…", percent-encoded
    return "file://localhost" + encoded.mid(7).toStdString();
}

} // namespace iTunesSpecialFolder
} // namespace itunes
