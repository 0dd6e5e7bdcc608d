/*
 * Sorts the body of a reply into a result, a fault, an empty reply or a malformed one.
 * ReadResponse checks size, XML form and root element in that order, then lets DecodeValue read
 * the first parameter or readFault the fault struct. Decoding errors are caught and returned as
 * Malformed with their text, so callers look at the kind instead of catching DecodeError.
 */
#include "service/xmlrpc/Response.h"

#include "service/xmlrpc/Codec.h"

#include "platform/Text.h"

#include <pugixml.hpp>

#include <cmath>
#include <limits>

namespace XMLRPC {

namespace {

Response malformed(std::string problem)
{
    Response r;
    r.kind = Response::Kind::Malformed;
    r.problem = std::move(problem);
    return r;
}

// Members by name as the protocol names them, else by position (code first, string second),
// which is how older services were read.
Response readFault(pugi::xml_node fault)
{
    pugi::xml_node valueElement = firstElement(fault);
    if (!valueElement || !text::equalsIgnoreCase(valueElement.name(), "value"))
        return malformed("fault without a value");
    const Value value = DecodeValue(valueElement);
    if (!value.is<Struct>())
        return malformed("fault value is not a struct");
    const Struct &members = value.as<Struct>();
    const Value *code = members.find("faultCode");
    const Value *message = members.find("faultString");
    // Each member falls back on its own, and by position only: {"code": 4, "string": "x"} reads as
    // fault 4 with text "x". If only faultString is named and it comes first, position 0 is that
    // string, and the fault is refused below for lacking a number.
    if (!code && members.size() >= 1)
        code = &members.valueAt(0);
    if (!message && members.size() >= 2)
        message = &members.valueAt(1);
    if (!code || !message)
        return malformed("fault without a code and a string");
    Response r;
    r.kind = Response::Kind::Fault;
    const double n = code->toDouble(std::nan(""));
    // A code that is not a number arrives as NaN, for which both comparisons are false, so the
    // negated test catches it. The range must be checked before the cast, which is undefined for
    // values that do not fit. A double 4.0 passes as 4; 4.5 fails the trunc test.
    if (!(n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max()) ||
        n != std::trunc(n))
        return malformed("fault code is not an integer");
    r.faultCode = static_cast<std::int32_t>(n);
    if (!message->is<std::string>())
        return malformed("fault string is not a string");
    r.faultString = message->as<std::string>();
    return r;
}

} // namespace

Response ReadResponse(std::string_view body)
{
    // A default Response has the kind Empty.
    if (body.empty())
        return Response{};
    if (body.size() > kMaxReplyBytes)
        return malformed("reply larger than " + std::to_string(kMaxReplyBytes) + " bytes");
    pugi::xml_document doc;
    // The DOCTYPE is kept in the tree only so that it can be refused; pugixml never expands
    // entities other than XML's five and character references.
    const auto parsed = doc.load_buffer(body.data(), body.size(), pugi::parse_default | pugi::parse_doctype);
    if (!parsed)
        return malformed({});
    for (pugi::xml_node node : doc.children())
        if (node.type() == pugi::node_doctype)
            return malformed("reply carries a DOCTYPE");
    pugi::xml_node root = doc.document_element();
    if (!text::equalsIgnoreCase(root.name(), "methodResponse"))
        return malformed({});
    try {
        pugi::xml_node first = firstElement(root);
        if (first && text::equalsIgnoreCase(first.name(), "params")) {
            pugi::xml_node param = firstElement(first);
            // firstElement of a null node is null again, so an empty params element can run
            // through both lookups and be refused by the one test below. Parameters after the
            // first are not looked at.
            pugi::xml_node valueElement = firstElement(param);
            if (!param || !text::equalsIgnoreCase(param.name(), "param") || !valueElement ||
                !text::equalsIgnoreCase(valueElement.name(), "value"))
                return malformed("params without a value");
            Response r;
            r.kind = Response::Kind::Result;
            r.value = DecodeValue(valueElement);
            return r;
        }
        if (first && text::equalsIgnoreCase(first.name(), "fault"))
            return readFault(first);
        return malformed("methodResponse holds neither params nor fault");
    } catch (const DecodeError &e) {
        return malformed(e.what());
    }
}

} // namespace XMLRPC
