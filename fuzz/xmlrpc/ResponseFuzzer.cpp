// Feeds arbitrary bytes to the method-response reader, as a hostile service would.
#include "service/xmlrpc/Response.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto response = XMLRPC::ReadResponse(std::string_view(reinterpret_cast<const char *>(data), size));
    // A result always holds a value the caller can read.
    if (response.kind == XMLRPC::Response::Kind::Result)
        (void)response.value.kind();
    return 0;
}
