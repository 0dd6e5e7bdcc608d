#include "copy/iPodFileExporterResult.h"

void iPodFileExporterResult::OnTrackCopied(const Track &track, const platform::FolderItem &file)
{
    _tracksCopied[&track] = file;
    ++_nbrFilesCopied;
}

std::string iPodFileExporterResult::ToString() const
{
    const std::string verb = FilesImportedToiTunes ? "Imported" : "Copied";
    std::string line;
    if (_nbrFilesCopied == 0)
        line = "No files were " + std::string(FilesImportedToiTunes ? "imported" : "copied");
    else
        line = verb + " " + std::to_string(_nbrFilesCopied) + (_nbrFilesCopied == 1 ? " file" : " files");
    // A run where every track failed must not read like a run that had nothing to do.
    if (_nbrFilesFailed == 1)
        line += " with 1 error";
    else if (_nbrFilesFailed > 1)
        line += " with " + std::to_string(_nbrFilesFailed) + " errors";
    return line;
}
