#pragma once
// How the copy engine asks the user about a name clash. The engine calls Ask on its worker
// thread and waits; the GUI answers through ui::call, tests with a script. An answer of Stopped
// (the user pressed Stop or the program is quitting) ends the run without copying the track.

#include "copy/FilenameCollisionBehavior.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"

struct FileCopyPromptAnswer {
    FilenameCollisionBehavior SelectedBehaviour = FilenameCollisionBehavior::Skip;
    bool ApplyToAllDuplicates = false;
};

class IFileCopyPrompt {
public:
    virtual ~IFileCopyPrompt() = default;
    // existing: the file already at the track's target.
    virtual platform::Result<FileCopyPromptAnswer> Ask(const platform::FolderItem &existing) = 0;
};
