#pragma once
// The program's version as numbers: major.minor.bug, the stage (development, alpha, beta,
// final) and the number within the stage. Read from every form the program and its vendor
// service write ("10.2 Release 1", "10.2b2", "10.2.0.1", "10.2", "10.3 Release"), so that an offered update is
// judged against the running version by one comparison. Stateless; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace core {

struct ProgramVersion {
    enum class Stage { Development = 0, Alpha = 1, Beta = 2, Final = 3 };

    int major = 0;
    int minor = 0;
    int bug = 0;
    Stage stage = Stage::Final;
    int build = 0; // the number after the stage: "Release 1", "b2", the fourth dotted field

    // Null for a text that names no version (empty, no leading number, trailing words).
    static std::optional<ProgramVersion> parse(std::string_view text);

    // "10.2 Release 1", "10.2b2", "10.2.1a3": the version text shown to the user.
    std::string text() const;
    // "10.2.0.1": the dotted form the program identifier carries.
    std::string dotted() const;

    friend bool operator==(const ProgramVersion &, const ProgramVersion &) = default;
    // Field by field, from major to build.
    friend bool operator<(const ProgramVersion &a, const ProgramVersion &b) { return a.key() < b.key(); }
    friend bool operator>(const ProgramVersion &a, const ProgramVersion &b) { return b < a; }

private:
    std::tuple<int, int, int, int, int> key() const { return {major, minor, bug, static_cast<int>(stage), build}; }
};

// True when an update named offered is newer than the running version. An offer whose name is
// not a version is not offered: there is no telling whether it is newer.
bool isNewerVersion(std::string_view offered, const ProgramVersion &running);

} // namespace core
