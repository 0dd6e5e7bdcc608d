/*
 * Keeps a device's folder names as parts without a root and builds full paths from them with the
 * separator fixed at construction. DriveLetter goes in front at each call, so it must be set
 * before a path is asked for. This is string work only; no file is touched.
 */
#include "devicefs/DeviceFileSystem.h"

#include <algorithm>

DeviceFileSystem::DeviceFileSystem(char separator, std::string name, std::string iTunesFolderPath,
                                   std::string iPodControlFolderPath, std::string artworkFolderPath,
                                   std::string photoFolderPath)
    : _name(std::move(name)), _iTunesFolderPath(std::move(iTunesFolderPath)),
      _iPodControlFolderPath(std::move(iPodControlFolderPath)), _artworkFolderPath(std::move(artworkFolderPath)),
      _photoFolderPath(std::move(photoFolderPath)), _separator(separator)
{
}

// DriveLetter and Owner are left out: the copy starts with an empty root and a null owner until
// they are set.
DeviceFileSystem::DeviceFileSystem(const DeviceFileSystem &other)
    : _parseDBFilesLocally(other._parseDBFilesLocally), _name(other._name), _iTunesFolderPath(other._iTunesFolderPath),
      _iPodControlFolderPath(other._iPodControlFolderPath), _artworkFolderPath(other._artworkFolderPath),
      _photoFolderPath(other._photoFolderPath), _separator(other._separator)
{
}

void DeviceFileSystem::Clone(DeviceFileSystem &target) const
{
    target._parseDBFilesLocally = _parseDBFilesLocally;
    target._name = _name;
    target._iTunesFolderPath = _iTunesFolderPath;
    target._iPodControlFolderPath = _iPodControlFolderPath;
    target._artworkFolderPath = _artworkFolderPath;
    target._photoFolderPath = _photoFolderPath;
}

// With '/', "a/" and "/b" lose one separator, while "a" and "b" gain one. An empty part counts as
// having none, so "" and "b" give "/b".
std::string DeviceFileSystem::CombinePath(const std::string &first, const std::string &second) const
{
    const bool firstEnds = !first.empty() && first.back() == _separator;
    const bool secondBegins = !second.empty() && second.front() == _separator;
    if (firstEnds && secondBegins)
        return first.substr(0, first.size() - 1) + second;
    if (!firstEnds && !secondBegins)
        return first + _separator + second;
    return first + second;
}

std::string DeviceFileSystem::iTunesFolderPath() const
{
    return DriveLetter + _separator + _iTunesFolderPath;
}

// With '/' and a DriveLetter of "/mnt", "iPod_Control:Music" becomes "/mnt/iPod_Control/Music".
std::string DeviceFileSystem::iPodPathToFileSystemPath(const std::string &devicePath) const
{
    std::string path = devicePath;
    if (_separator != ':')
        std::replace(path.begin(), path.end(), ':', _separator);
    return DriveLetter + _separator + path;
}

std::string DeviceFileSystem::PhotoDBPath() const
{
    return CombinePath(DriveLetter, CombinePath(_photoFolderPath, "Photo Database"));
}
