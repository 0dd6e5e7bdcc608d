#pragma once
// The hidden temporary files (".name.xxxxxxxx.part") a copy run makes beside its targets on file
// systems that have no unnamed files (FAT and exFAT sticks, FUSE), written down as they are made,
// so that what a run left when it never ended (the program killed, crashed, or quit while a read
// hung) is removed at the next start. Each run has a record file of its own in a folder of the
// program's, locked while the run lives: a start never touches the files of a program still
// running. Only files the program itself made are ever removed, and only while they still have
// the temporary name's form and are regular files. Safe from any thread.

#include "platform/FolderItem.h"
#include "platform/Owners.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class UnfinishedFiles {
public:
    // A new record in folder (made when missing); null when it cannot be made, and the run then
    // goes on without one.
    static std::shared_ptr<UnfinishedFiles> begin(const FolderItem &folder);
    // The run (and every copy it gave up on) has ended: its temporary files are gone or placed,
    // so the record goes.
    ~UnfinishedFiles();
    UnfinishedFiles(const UnfinishedFiles &) = delete;
    UnfinishedFiles &operator=(const UnfinishedFiles &) = delete;

    // Writes down a temporary file just made (with O_EXCL, so it is ours).
    void made(const std::filesystem::path &temporaryFile);

    // At start: removes the temporary files that the records of ended runs name, then those
    // records. Returns how many files were removed.
    static std::size_t removeLeftovers(const FolderItem &folder);

private:
    UnfinishedFiles(FolderItem record, UniqueFd fd) : m_record(std::move(record)), m_fd(std::move(fd)) {}

    FolderItem m_record;
    UniqueFd m_fd;
    std::mutex m_mutex;
};

// Whether name has the form of a temporary file's name beside a copy: ".<name>.<8 hex>.part".
bool isTemporaryName(const std::string &name);

} // namespace platform
