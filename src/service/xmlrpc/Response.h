#pragma once
// Reading the body of an XML-RPC method response, which comes from the network and is
// untrusted: no DOCTYPE, no entities beyond XML's own, at most kMaxReplyBytes, nesting at most
// kMaxNesting deep. Stateless; any thread.

#include "service/xmlrpc/Value.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace XMLRPC {

// Replies of the vendor service are a few hundred bytes; a megabyte leaves room for any real
// one and keeps a hostile peer from filling memory.
inline constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

struct Response {
    enum class Kind {
        Result,    // `value` holds the first parameter
        Fault,     // `faultCode` and `faultString` hold what the service sent
        Empty,     // the body is empty
        Malformed, // not XML, wrong root, or not the protocol's form; `problem` says what
    };
    Kind kind = Kind::Empty;
    Value value;
    std::int32_t faultCode = 0;
    std::string faultString;
    std::string problem; // empty for a body that is not XML or has another root element
};

Response ReadResponse(std::string_view body);

} // namespace XMLRPC
