/*
 * Collects this computer's platform, version, processor, core count and memory into one value, and
 * derives a steady identifier from its machine id. Gathering happens once per process and callers
 * get copies, unless an override is installed; the mutex guards that override only. The identifier
 * takes a separate path: each call reads the id file again, trims the text and hashes it under a
 * fixed key.
 */
#include "service/client/ComputerInformation.h"

#include "service/xmlrpc/Client.h"

#include "core/SystemInformation.h"

#include "platform/Text.h"

#include <nettle/hmac.h>

#include <unistd.h>

#include <fstream>
#include <mutex>
#include <thread>

namespace service {

namespace {

// A file that cannot be opened gives an empty string, because the stream starts out failed and the
// loop never runs.
std::string readSmallFile(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    std::string content;
    // These files are a few kilobytes; the cap keeps a strange /proc from costing memory.
    char buffer[4096];
    while (in && content.size() < 1024 * 1024) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and fails the stream, but gcount still reports what
        // it delivered, so the tail is kept.
        content.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    return content;
}

std::mutex g_mutex;
std::optional<ComputerInformation> g_override;

} // namespace

// The first non-empty "model name" wins at once, even over a fallback found earlier. Lines split
// at their first colon, so a value may hold further colons.
std::string ComputerInformation::ProcessorFromCpuInfo(std::string_view cpuInfo)
{
    // x86 names the brand "model name"; ARM kernels give "Hardware" or "Processor" instead.
    std::string fallback;
    for (const std::string &line : text::split(cpuInfo, "\n")) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = text::trim(line.substr(0, colon));
        const std::string value = text::trim(line.substr(colon + 1));
        if (key == "model name" && !value.empty())
            return value;
        if ((key == "Hardware" || key == "Processor" || key == "cpu model") && fallback.empty())
            fallback = value;
    }
    return fallback;
}

double ComputerInformation::Megabytes(std::uint64_t bytes)
{
    return static_cast<double>(bytes) / 1024.0 / 1024.0;
}

ComputerInformation ComputerInformation::Gather()
{
    ComputerInformation info;
    info.platform = XMLRPC::Client::PlatformName();
    info.systemVersion = core::SystemInformation::MacOSVersionGeneral();
    info.processor = ProcessorFromCpuInfo(readSmallFile("/proc/cpuinfo"));
    // sysconf returns -1 when it cannot tell.
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    info.processorCount =
        online > 0 ? static_cast<std::int32_t>(online) : static_cast<std::int32_t>(std::thread::hardware_concurrency());
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // Both factors are widened before multiplying, so a 32-bit long cannot overflow: 4194304 pages
    // of 4096 bytes give 16384.
    if (pages > 0 && pageSize > 0)
        info.memoryMegabytes = Megabytes(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize));
    return info;
}

ComputerInformation ComputerInformation::ThisComputer()
{
    // Initialised once even with concurrent callers, and before the lock, so file reading never
    // holds the mutex.
    static const ComputerInformation gathered = Gather();
    std::lock_guard lock(g_mutex);
    return g_override ? *g_override : gathered;
}

void ComputerInformation::OverrideForTests(std::optional<ComputerInformation> values)
{
    std::lock_guard lock(g_mutex);
    g_override = std::move(values);
}

std::string MachineIdentifierFrom(std::string_view machineId)
{
    const std::string id = text::trim(machineId);
    // Without this, all computers lacking an id would share the hash of an empty text.
    if (id.empty())
        return {};
    // A fixed key of this program: the same computer always gives the same identifier, and
    // no other program's derivation of the machine id matches ours.
    static const std::string key = "Velistra vendor service machine identifier";
    hmac_sha256_ctx ctx;
    hmac_sha256_set_key(&ctx, key.size(), reinterpret_cast<const std::uint8_t *>(key.data()));
    hmac_sha256_update(&ctx, id.size(), reinterpret_cast<const std::uint8_t *>(id.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    hmac_sha256_digest(&ctx, sizeof digest, digest);
    return text::hexLower(digest);
}

std::string MachineIdentifier()
{
    std::string id = readSmallFile("/etc/machine-id");
    if (text::trim(id).empty())
        id = readSmallFile("/var/lib/dbus/machine-id");
    return MachineIdentifierFrom(id);
}

} // namespace service
