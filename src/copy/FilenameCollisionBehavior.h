#pragma once
// What a copy run does when a track's target name is taken: leave the existing file and skip
// the track, copy under the first free numbered name, or ask the user (who answers Skip or
// Rename). The numbers are the ones the settings and the name-clash window store.

#include <cstdint>

enum class FilenameCollisionBehavior : std::int32_t {
    Skip = 0,
    Rename = 1,
    Prompt = 2,
};
