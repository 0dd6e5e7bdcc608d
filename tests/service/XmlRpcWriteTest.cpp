/*
 * Checks the writing half of the XML-RPC codec by comparing exact output text, together with the
 * date parser and formatter. The encoder tests go through encoded(), which hands one typed Pair to
 * Encode and prints the element it produced. The message tests fill a Message and look either at
 * Params() or at the whole Serialize() text. Refusals are expected as TypeError when writing and
 * as DecodeError when parsing dates.
 */
#include "service/xmlrpc/Codec.h"
#include "service/xmlrpc/Message.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <limits>
#include <sstream>

using namespace XMLRPC;

namespace {

// Encode fills a scratch value element, and the child of that element is printed, so expected
// texts leave out the surrounding value tags. An exception from Encode passes straight through,
// which the refusal test relies on.
std::string encoded(const Pair &value)
{
    pugi::xml_document doc;
    Encode(value, doc.append_child("value"));
    std::ostringstream out;
    doc.first_child().first_child().print(out, "", pugi::format_raw);
    return out.str();
}

// The names go in as b, then a, so an encoder that sorted its members would fail the comparison.
Struct twoMembers()
{
    Struct s;
    s.set("b", 1);
    s.set("a", "x");
    return s;
}

} // namespace

// What goes on the wire for each kind: numbers in plain decimal with a digit before any point,
// dates without hyphens or zone, markup escaped, members in insertion order.
TEST(XmlRpcEncode, WritesEachTypeInItsTextForm)
{
    // Negative zero loses its sign, 1e21 is written out without an exponent and 1e-30 comes out as
    // 0. In the string row the control byte 07, the invalid byte ff and the noncharacter U+FFFF
    // are each replaced by U+FFFD.
    const struct {
        Pair value;
        std::string xml;
    } cases[] = {
        {{"int", 0}, "<int>0</int>"},
        {{"int", -7}, "<int>-7</int>"},
        {{"i4", 5}, "<i4>5</i4>"},
        {{"double", 0.0}, "<double>0</double>"},
        {{"double", -0.0}, "<double>0</double>"},
        {{"double", 0.5}, "<double>0.5</double>"},
        {{"double", -0.25}, "<double>-0.25</double>"},
        {{"double", 4096.0}, "<double>4096</double>"},
        {{"double", 0.1}, "<double>0.1</double>"},
        {{"double", 1e21}, "<double>1000000000000000000000</double>"},
        {{"double", 1e-30}, "<double>0</double>"},
        {{"boolean", true}, "<boolean>1</boolean>"},
        {{"boolean", false}, "<boolean>0</boolean>"},
        {{"dateTime.iso8601", DateTime{2011, 3, 5, 9, 5, 7}}, "<dateTime.iso8601>20110305T09:05:07</dateTime.iso8601>"},
        {{"string", "a<b&c"}, "<string>a&lt;b&amp;c</string>"},
        {{"string", std::string("bell\x07|bad\xff|\xef\xbf\xbf")},
         "<string>bell\xef\xbf\xbd|bad\xef\xbf\xbd|\xef\xbf\xbd</string>"},
        {{"STRING", "x"}, "<string>x</string>"},
        {{"struct", Struct{}}, "<struct/>"},
        {{"array", Array{}}, "<array><data/></array>"},
        {{"struct", twoMembers()},
         "<struct><member><name>b</name><value><int>1</int></value></member>"
         "<member><name>a</name><value><string>x</string></value></member></struct>"},
        {{"array", Array{Value(Pair{"i4", 2}), Value(true)}},
         "<array><data><value><i4>2</i4></value><value><boolean>1</boolean></value></data></array>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(encoded(c.value), c.xml);
    }
}

TEST(XmlRpcEncode, RefusesValuesWithoutAnXmlRpcForm)
{
    // The type name and the held value must agree without conversion: 3 is not turned into a
    // string. An array is refused because of one element, a bare 64-bit integer, even though its
    // value 1 would fit an int.
    const Pair cases[] = {
        {"", Value()},
        {"nil", Value()},
        {"int", std::int64_t(1) << 40},
        {"array", "not an array"},
        {"struct", Array{}},
        {"double", std::numeric_limits<double>::quiet_NaN()},
        {"array", Array{Value(std::int64_t(1))}},
        {"string", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Left);
        EXPECT_THROW(encoded(c), TypeError);
    }
}

TEST(XmlRpcMessage, AddParamTypesByValueAndRefusesUntypedValues)
{
    Message m("m");
    m.AddParam(3.0);
    m.AddParam(3);
    m.AddParam("three");
    m.AddParam(Value(Pair{"i4", 4}));
    m.AddParam(Array{});
    // A refused value must leave the list as it was: eight calls are made, three throw, and five
    // parameters remain.
    EXPECT_THROW(m.AddParam(Value()), TypeError);
    EXPECT_THROW(m.AddParam(std::int64_t(3)), TypeError);
    EXPECT_THROW(m.AddParam(std::numeric_limits<double>::infinity()), TypeError);
    ASSERT_EQ(m.Params().size(), 5u);
    EXPECT_EQ(m.Params()[0].Left, "double");
    EXPECT_EQ(m.Params()[1].Left, "int");
    EXPECT_EQ(m.Params()[2].Left, "string");
    EXPECT_EQ(m.Params()[3], (Pair{"i4", 4}));
    EXPECT_EQ(m.Params()[4].Left, "array");
}

TEST(XmlRpcMessage, BinaryIsBase64InLinesOf76)
{
    Message m("m");
    // 100 bytes make 34 groups of three, the last one padded, so 136 characters. One line break
    // after the first 76 gives 137, with 60 characters on the second line and no break at the end.
    m.AddParam_Binary(std::string(100, '\x01'));
    const std::string text = m.Params()[0].Right.as<std::string>();
    ASSERT_EQ(m.Params()[0].Left, "base64");
    ASSERT_EQ(text.size(), 137u);
    EXPECT_EQ(text.find('\n'), 76u);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\n"),
              std::string::npos);
}

TEST(XmlRpcMessage, SerializesWithoutIndentationAndWithEmptyParams)
{
    Message empty("Ping");
    EXPECT_EQ(empty.Serialize(),
              "<?xml version=\"1.0\"?><methodCall><methodName>Ping</methodName><params/></methodCall>");

    Message two("Add");
    two.AddParam_Integer(1);
    two.AddParam_String("");
    EXPECT_EQ(two.Serialize(), "<?xml version=\"1.0\"?><methodCall><methodName>Add</methodName><params>"
                               "<param><value><int>1</int></value></param>"
                               "<param><value><string></string></value></param></params></methodCall>");

    // AddParam_Double accepts the NaN and the error appears on Serialize, whereas AddParam refuses
    // infinity at once.
    Message bad("Bad");
    bad.AddParam_Double(std::nan(""));
    EXPECT_THROW(bad.Serialize(), TypeError);
}

TEST(XmlRpcDates, ParseAndPad)
{
    // Fractions and zones are accepted but dropped, not applied: 09:05:07.5+01:00 still gives hour
    // 9 and second 7.
    const DateTime expected{2011, 3, 5, 9, 5, 7};
    for (const char *good :
         {"2011-03-05T09:05:07Z", "20110305T09:05:07.5+01:00", "20110305T09:05:07", "2011-03-05T09:05:07-0800"}) {
        SCOPED_TRACE(good);
        EXPECT_EQ(ParseISO8601(good), expected);
    }
    // Among these are month 13, hour 24, a point with no digits after it and a letter O in the
    // year.
    for (const char *bad : {"2011-03-05 09:05:07", "", "2011-03-05", "20111305T09:05:07", "20110305T24:00:00",
                            "20110305T09:05:07junk", "20110305T09:05:07.", "2O110305T09:05:07"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseISO8601(bad), DecodeError);
    }
    EXPECT_EQ(ZeroPad(7, 2), "07");
    EXPECT_EQ(ZeroPad(2011, 4), "2011");
    // The width is a minimum, so a longer number keeps all its digits.
    EXPECT_EQ(ZeroPad(12345, 4), "12345");
    EXPECT_EQ(FormatISO8601(expected), "20110305T09:05:07");
}
