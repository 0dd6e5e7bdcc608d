#pragma once
// Between XML-RPC values and their XML elements, in both directions, over pugixml. Stateless;
// any thread. Reading is strict: a reply that does not have the protocol's form throws
// DecodeError instead of turning into a guess.

#include "service/xmlrpc/Value.h"

#include <pugixml.hpp>

namespace XMLRPC {

// Nesting of arrays and structs a reply may use; deeper replies are refused so that decoding,
// which recurses, stays far from the stack's end.
inline constexpr int kMaxNesting = 32;

// Appends the type element of one typed value to parent. Throws TypeError for a value that
// has no XML-RPC form (unknown type name, nil, 64-bit integer, a value not of the named type).
void Encode(const Pair &value, pugi::xml_node parent);

// Reads one type element ("int", "string", "struct" …).
Value Decode(pugi::xml_node typeElement, int depth = 0);

// Reads one "value" element: its type element, or its text as a string when it holds none.
Value DecodeValue(pugi::xml_node valueElement, int depth = 0);

// The first child of node that is an element, or a null node.
pugi::xml_node firstElement(pugi::xml_node node);

// Text a string may carry in XML 1.0: invalid UTF-8 and the characters XML 1.0 cannot carry
// (control characters other than tab, line feed and carriage return; U+FFFE, U+FFFF) become U+FFFD.
std::string XmlSafeText(std::string_view text);

} // namespace XMLRPC
