/*
 * Converts typed values to XML elements and back with two recursive walks. Encode appends the
 * element named by a value's type and calls itself for array items and struct members. Decode and
 * DecodeValue call each other in the other direction, one reading type elements and the other the
 * "value" elements around them, and pass the depth along. Both directions look type names up in
 * one table, so letter case does not matter. Failures leave as TypeError when writing and
 * DecodeError when reading.
 */
#include "service/xmlrpc/Codec.h"

#include "platform/Text.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <limits>

namespace XMLRPC {

namespace {

// Returns a pointer to a string literal, so the result outlives the call. "INT" gives "int"; a
// name not in the table, "i8" for example, gives nullptr, which Encode and Decode each turn into
// their own exception.
const char *canonicalTypeName(std::string_view name)
{
    static const char *const names[] = {"array", "base64", "boolean", "dateTime.iso8601", "struct", "double",
                                        "int",   "i4",     "string"};
    for (const char *n : names)
        if (text::equalsIgnoreCase(n, name))
            return n;
    return nullptr;
}

std::int32_t toInt32(const Value &v, const std::string &type)
{
    if (v.is<std::int32_t>())
        return v.as<std::int32_t>();
    // GuessType has no name for a 64-bit integer, so one gets here only under an explicit "int" or
    // "i4". It is then written if it fits: 2147483647 passes, 2147483648 throws.
    if (v.is<std::int64_t>()) {
        const auto n = v.as<std::int64_t>();
        if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(n);
    }
    throw TypeError("value of type \"" + type + "\" is not a 32-bit integer");
}

// The reference points into v and is valid only as long as v is.
template <typename T> const T &expectKind(const Value &v, const std::string &type)
{
    if (!v.is<T>())
        throw TypeError("value does not fit the type \"" + type + "\"");
    return v.as<T>();
}

void appendText(pugi::xml_node element, std::string_view s)
{
    // set_value reads up to the first NUL. XmlSafeText has already replaced NUL bytes along with
    // the other control characters, so the text is not cut short.
    const std::string safe = XmlSafeText(s);
    element.append_child(pugi::node_pcdata).set_value(safe.c_str());
}

// Text and CDATA pieces of an element, joined.
std::string joinedText(pugi::xml_node element)
{
    std::string out;
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out += child.value();
    return out;
}

pugi::xml_node childElement(pugi::xml_node node, std::string_view name)
{
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element && text::equalsIgnoreCase(child.name(), name))
            return child;
    return {};
}

std::int32_t parseInt32(const std::string &raw)
{
    const std::string s = text::trim(raw);
    // std::from_chars does not take a leading plus sign, so it is stepped over here: "+5" parses
    // from index 1.
    std::size_t start = (!s.empty() && s[0] == '+') ? 1 : 0;
    std::int32_t n = 0;
    auto [end, ec] = std::from_chars(s.data() + start, s.data() + s.size(), n);
    // All three tests are needed: the first catches "" and a lone "+", the second overflow such as
    // "2147483648", and the third leftovers such as the "x" in "12x", where from_chars itself
    // reports success.
    if (s.size() == start || ec != std::errc() || end != s.data() + s.size())
        throw DecodeError("not a 32-bit integer: \"" + s + "\"");
    return n;
}

double parseDouble(const std::string &raw)
{
    const std::string s = text::trim(raw);
    std::size_t start = (!s.empty() && s[0] == '+') ? 1 : 0;
    double d = 0;
    auto [end, ec] = std::from_chars(s.data() + start, s.data() + s.size(), d);
    // from_chars also reads "inf" and "nan" as numbers; the isfinite test refuses them.
    if (s.size() == start || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(d))
        throw DecodeError("not a number: \"" + s + "\"");
    return d;
}

std::string decodeBase64(const std::string &raw)
{
    // The strict decoding option below treats white space as an error, yet base64 text is commonly
    // broken into lines, as AddParam_Binary does. Blanks, tabs and line ends are therefore dropped
    // first, and any other foreign character still fails.
    QByteArray compact;
    for (char c : raw)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            compact.append(c);
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw DecodeError("base64 text is not valid");
    return decoded.decoded.toStdString();
}

} // namespace

std::string XmlSafeText(std::string_view input)
{
    // Repairing the UTF-8 first lets the loop work on bytes: in valid UTF-8 a byte below 0x20 is
    // always a whole character, and 0xEF always starts a three-byte one.
    const std::string valid = text::sanitizeUtf8(input);
    static const std::string replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto c = static_cast<unsigned char>(valid[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += replacement;
        } else if (c == 0xEF && i + 2 < valid.size() && static_cast<unsigned char>(valid[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(valid[i + 2]) == 0xBE ||
                    static_cast<unsigned char>(valid[i + 2]) == 0xBF)) {
            out += replacement; // U+FFFE, U+FFFF
            // Together with the loop's own ++i this passes all three bytes of the character, EF BF
            // BE or EF BF BF.
            i += 2;
        } else {
            out += valid[i];
        }
    }
    return out;
}

void Encode(const Pair &value, pugi::xml_node parent)
{
    const char *type = canonicalTypeName(value.Left);
    if (!type)
        throw TypeError(value.Left.empty() ? "value has no XML-RPC type"
                                           : "unknown XML-RPC type \"" + value.Left + "\"");
    const std::string name = type;
    // The element is appended before the value is checked, so a TypeError leaves a partly built
    // tree under parent. The caller has to discard the document, as Message::Serialize does by
    // keeping it local.
    pugi::xml_node element = parent.append_child(type);
    const Value &v = value.Right;
    if (name == "array") {
        pugi::xml_node data = element.append_child("data");
        // A plain item gets its guessed type here. A nil item gets an empty type name, and the
        // nested call throws for it.
        for (const Value &item : expectKind<Array>(v, name))
            Encode(VariantToPair(item), data.append_child("value"));
    } else if (name == "boolean") {
        appendText(element, expectKind<bool>(v, name) ? "1" : "0");
    } else if (name == "dateTime.iso8601") {
        appendText(element, FormatISO8601(expectKind<DateTime>(v, name)));
    } else if (name == "struct") {
        const auto &members = expectKind<Struct>(v, name);
        for (std::size_t i = 0; i < members.size(); ++i) {
            pugi::xml_node member = element.append_child("member");
            appendText(member.append_child("name"), members.nameAt(i));
            Encode(VariantToPair(members.valueAt(i)), member.append_child("value"));
        }
    } else if (name == "double") {
        // An integer is accepted under "double" as well, since every 32-bit integer is exact as a
        // double: 3 is written as "3". A 64-bit integer is refused.
        if (v.kind() != Value::Kind::Double && v.kind() != Value::Kind::Integer)
            throw TypeError("value does not fit the type \"double\"");
        appendText(element, FormatDouble(v.toDouble()));
    } else if (name == "int" || name == "i4") {
        appendText(element, std::to_string(toInt32(v, name)));
    } else { // "string", "base64"
        // Base64 text is written as it stands, so the string must already be encoded when it gets
        // here; AddParam_Binary does that.
        appendText(element, expectKind<std::string>(v, name));
    }
}

Value Decode(pugi::xml_node node, int depth)
{
    if (!node)
        return std::string();
    // The outermost type element has depth 0 and each array or struct adds one. An element at
    // depth 32 is still read, and one at depth 33 throws, even if it is a plain "int".
    if (depth > kMaxNesting)
        throw DecodeError("reply nested deeper than " + std::to_string(kMaxNesting) + " levels");
    const char *type = node.type() == pugi::node_element ? canonicalTypeName(node.name()) : nullptr;
    if (!type)
        throw DecodeError(std::string("unknown value element \"") + node.name() + "\"");
    const std::string name = type;
    if (name == "array") {
        pugi::xml_node data = childElement(node, "data");
        if (!data)
            throw DecodeError("array without \"data\"");
        Array items;
        for (pugi::xml_node item : data.children()) {
            // Comments and stray text between the items are passed over; only elements count as
            // items.
            if (item.type() != pugi::node_element)
                continue;
            if (!text::equalsIgnoreCase(item.name(), "value"))
                throw DecodeError(std::string("array element \"") + item.name() + "\" is not a \"value\"");
            items.push_back(DecodeValue(item, depth + 1));
        }
        return items;
    }
    if (name == "struct") {
        Struct members;
        for (pugi::xml_node member : node.children()) {
            if (member.type() != pugi::node_element)
                continue;
            pugi::xml_node memberName = childElement(member, "name");
            pugi::xml_node memberValue = childElement(member, "value");
            if (!text::equalsIgnoreCase(member.name(), "member") || !memberName || !memberValue)
                throw DecodeError("struct member without \"name\" and \"value\"");
            // A member name that comes twice, in whatever letter case, does not fail: set replaces
            // the earlier value.
            members.set(joinedText(memberName), DecodeValue(memberValue, depth + 1));
        }
        return members;
    }
    const std::string content = joinedText(node);
    if (name == "base64")
        return decodeBase64(content);
    if (name == "boolean")
        return content == "1";
    if (name == "dateTime.iso8601")
        return ParseISO8601(text::trim(content));
    if (name == "double")
        return parseDouble(content);
    if (name == "int" || name == "i4")
        return parseInt32(content);
    // Strings are returned untrimmed, whereas numbers and dates are trimmed before parsing.
    return content; // "string"
}

pugi::xml_node firstElement(pugi::xml_node node)
{
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element)
            return child;
    return {};
}

Value DecodeValue(pugi::xml_node valueElement, int depth)
{
    // The first child element decides the type, and text beside it is ignored:
    // <value><int>3</int></value> gives the integer 3, <value>abc</value> the string "abc", and
    // <value/> an empty string.
    pugi::xml_node typeElement = firstElement(valueElement);
    if (!typeElement)
        return joinedText(valueElement); // bare text is a string
    return Decode(typeElement, depth);
}

} // namespace XMLRPC
