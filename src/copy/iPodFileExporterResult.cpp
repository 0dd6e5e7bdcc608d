#include "copy/iPodFileExporterResult.h"

#include <algorithm>
#include <string_view>

void iPodFileExporterResult::OnTrackCopied(const Track &track, const platform::FolderItem &file)
{
    _tracksCopied[&track] = file;
    ++_nbrFilesCopied;
}

void iPodFileExporterResult::OnImportsLost(std::int32_t count)
{
    count = std::clamp(count, 0, _nbrFilesImported);
    _nbrFilesImported -= count;
    _nbrFilesFailed += count;
}

std::int32_t iPodFileExporterResult::CopiesNotImported() const
{
    return FilesImportedToiTunes ? std::max(0, _nbrFilesCopied - _nbrFilesImported) : _nbrFilesCopied;
}

std::string iPodFileExporterResult::ToString() const
{
    // An import counts only what iTunes holds: a file copied on the way whose import failed is
    // not imported, and a run that imported nothing must never read "Imported".
    const std::string verb = FilesImportedToiTunes ? "Imported" : "Copied";
    const std::int32_t done = FilesImportedToiTunes ? _nbrFilesImported : _nbrFilesCopied;
    std::string line;
    if (done == 0)
        line = "No files were " + std::string(FilesImportedToiTunes ? "imported" : "copied");
    else
        line = verb + " " + std::to_string(done) + (done == 1 ? " file" : " files");
    // A run where every track failed must not read like a run that had nothing to do.
    if (_nbrFilesFailed == 1)
        line += " with 1 error";
    else if (_nbrFilesFailed > 1)
        line += " with " + std::to_string(_nbrFilesFailed) + " errors";
    return line;
}

std::string iPodFileExporterResult::EndingText() const
{
    const auto files = [](std::int32_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
    std::string text;
    if (RunEnding == Ending::Disconnected)
        text = "The copy stopped because \u201C" + DisconnectedDevice + "\u201D was disconnected.";
    else if (RunEnding == Ending::Stopped)
        text = EndReason.empty() ? "The copy was stopped." : EndReason;
    // Each sentence is appended in place: gcc 12 misreads `" " + std::string` chains here as
    // overlapping copies (-Wrestrict).
    const auto sentence = [&text](std::string_view part) {
        if (!text.empty())
            text += ' ';
        text += part;
    };
    if (RunEnding != Ending::Finished && NotReachedTrackCount > 0)
        sentence(files(NotReachedTrackCount) + (NotReachedTrackCount == 1 ? " was" : " were") + " not copied.");
    if (_nbrFilesSkipped > 0)
        sentence(files(_nbrFilesSkipped) + (_nbrFilesSkipped == 1 ? " was" : " were") +
                 " skipped: a file of that name was already there.");
    return text;
}
