/*
 * Feeds XML text straight to ReadResponse, without a network, and checks which kind comes back: a
 * result, a fault, a malformed reply or an empty one. Small helpers build the surrounding XML, so
 * a case states just the value or the members it is about. Accepted replies are in general
 * compared by content, refused ones by their kind.
 */
#include "service/xmlrpc/Codec.h"
#include "service/xmlrpc/Response.h"

#include <gtest/gtest.h>

using namespace XMLRPC;
using Kind = Response::Kind;

namespace {

// The value goes in unescaped, so a case can supply elements of its own, wrong ones included.
std::string reply(const std::string &value)
{
    return "<?xml version='1.0'?>\n<methodResponse>\n<params>\n<param>\n<value>" + value +
           "</value>\n</param>\n</params>\n</methodResponse>\n";
}

std::string fault(const std::string &members)
{
    return "<methodResponse><fault><value><struct>" + members + "</struct></value></fault></methodResponse>";
}

std::string member(const std::string &name, const std::string &value)
{
    return "<member><name>" + name + "</name><value>" + value + "</value></member>";
}

// Wraps an integer in depth arrays: depth 2 gives two openings, the integer and two closings. It
// is used at kMaxNesting, which is accepted, and one level above, which is not.
std::string nestedArrays(int depth)
{
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<array><data><value>";
        close = "</value></data></array>" + close;
    }
    return open + "<int>1</int>" + close;
}

// The pairs hold a Value, so one list can mix numbers and text.
Struct structOf(std::initializer_list<std::pair<const char *, Value>> members)
{
    Struct s;
    for (const auto &[name, value] : members)
        s.set(name, value);
    return s;
}

} // namespace

// Results the decoder accepts, and what each becomes.
TEST(XmlRpcRead, DecodesEachValueStrictly)
{
    // Text without a type element is a string, integers may have spaces around them and a plus
    // sign, and element names match in either letter case. Member names that differ in case are
    // one member: a = 1 followed by A = 2 leaves a single a with 2.
    const struct {
        std::string value;
        Value expected;
    } cases[] = {
        {"<string>x</string>", "x"},
        {"bare text", "bare text"},
        {"", ""},
        {"<string/>", ""},
        {"<string>a<![CDATA[<b>]]>c &amp; d</string>", "a<b>c & d"},
        {"<int>42</int>", 42},
        {"<i4> -3 </i4>", -3},
        {"<int>+2147483647</int>", 2147483647},
        {"<double>1.5</double>", 1.5},
        {"<double>-2</double>", -2.0},
        {"<boolean>1</boolean>", true},
        {"<boolean>true</boolean>", false},
        {"<dateTime.iso8601>2011-03-05T09:05:07Z</dateTime.iso8601>", DateTime{2011, 3, 5, 9, 5, 7}},
        {"<base64>aGVs\nbG8=</base64>", "hello"},
        {"<array><data></data></array>", Array{}},
        {"<array><data><value><int>1</int></value><value>two</value></data></array>", Array{Value(1), Value("two")}},
        {"<struct>" + member("a", "<int>1</int>") + member("A", "<int>2</int>") + member("b", "") + "</struct>",
         structOf({{"a", 2}, {"b", ""}})},
        {"<STRUCT>" + member("k", "<Int>3</Int>") + "</STRUCT>", structOf({{"k", 3}})},
        {nestedArrays(kMaxNesting), Value()}, // only checked to be accepted
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const Response r = ReadResponse(reply(c.value));
        ASSERT_EQ(r.kind, Kind::Result) << r.problem;
        // Nil marks a case whose content is not compared. It cannot be mistaken for an expected
        // result, since a nil element is refused as malformed.
        if (!c.expected.isNil()) {
            EXPECT_TRUE(r.value == c.expected);
        }
    }
}

// Replies that do not have the protocol's form end as malformed, never as a guess.
TEST(XmlRpcRead, RefusesMalformedReplies)
{
    // Some cases lie just past a limit: 2147483648 is one above the largest 32-bit integer, 1e999
    // overflows a double, and the nesting is one level too deep. Others break the structure, such
    // as a value outside data, a member without a name, or a fault whose code is not an integer.
    const std::string cases[] = {
        "not xml at all",
        "<methodCall><params/></methodCall>",
        "<methodResponse/>",
        "<methodResponse><params/></methodResponse>",
        "<methodResponse><params><param/></params></methodResponse>",
        "<!DOCTYPE methodResponse [<!ENTITY a \"aaaa\">]>" + reply("<string>&a;</string>"),
        reply("<nil/>"),
        reply("<int></int>"),
        reply("<int>4.5</int>"),
        reply("<int>2147483648</int>"),
        reply("<int>12abc</int>"),
        reply("<double>abc</double>"),
        reply("<double>1e999</double>"),
        reply("<dateTime.iso8601>2011-03-05 09:05:07</dateTime.iso8601>"),
        reply("<base64>@@@@</base64>"),
        reply("<array><value><int>1</int></value></array>"),
        reply("<array><data><int>1</int></data></array>"),
        reply("<struct><member><value><int>1</int></value></member></struct>"),
        reply("<struct><member><name>a</name></member></struct>"),
        reply(nestedArrays(kMaxNesting + 1)),
        fault(member("faultCode", "<string>four</string>") + member("faultString", "<string>x</string>")),
        fault(member("faultCode", "<int>4</int>")),
        "<methodResponse><fault><value><string>no struct</string></value></fault></methodResponse>",
        "<methodResponse><something/></methodResponse>",
    };
    for (const auto &body : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(ReadResponse(body).kind, Kind::Malformed);
    }
    // No text at all has a kind of its own, which lets a caller tell silence from a broken reply.
    EXPECT_EQ(ReadResponse("").kind, Kind::Empty);
    EXPECT_EQ(ReadResponse(std::string(kMaxReplyBytes + 1, ' ')).kind, Kind::Malformed);
}

TEST(XmlRpcRead, ReadsFaultsByNameElseByPosition)
{
    // The known names are looked up first, so the second case reads -9 although its members are
    // swapped. The third has neither name, so its first member gives the code and its second the
    // text.
    const struct {
        std::string members;
        int code;
        std::string text;
    } cases[] = {
        {member("faultCode", "<int>4</int>") + member("faultString", "<string>Too many</string>"), 4, "Too many"},
        {member("faultString", "<string>Swapped</string>") + member("faultCode", "<i4>-9</i4>"), -9, "Swapped"},
        {member("code", "<int>501</int>") + member("message", "plain"), 501, "plain"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.members);
        const Response r = ReadResponse(fault(c.members));
        ASSERT_EQ(r.kind, Kind::Fault) << r.problem;
        EXPECT_EQ(r.faultCode, c.code);
        EXPECT_EQ(r.faultString, c.text);
    }
}

// A reply cut short anywhere is never taken for a result.
TEST(XmlRpcRead, TruncatedReplyIsNeverAResult)
{
    const std::string full = reply("<struct>" + member("FreeVersion", "<string>10.3</string>") +
                                   member("Force", "<boolean>1</boolean>") + "</struct>");
    // reply puts a newline after the last tag, and the text is complete without it. Stopping at
    // the last > makes the longest prefix one character short of a whole document.
    const auto end = full.rfind('>') + 1;
    for (std::size_t n = 0; n < end; ++n) {
        SCOPED_TRACE(n);
        // At n = 0 the text is empty and the kind is Empty, not Malformed, so the check is that no
        // prefix gives a result.
        EXPECT_NE(ReadResponse(full.substr(0, n)).kind, Kind::Result);
    }
    EXPECT_EQ(ReadResponse(full).kind, Kind::Result);
}

// A reply at the size limit that is one struct of short members: decoding it must not cost
// time in the square of its members (it runs on the GUI thread), and the letter-case rule
// still holds: a name seen before in any case replaces the earlier value in its place.
TEST(XmlRpcRead, LargestStructReplyDecodesEveryMember)
{
    std::string members = member("Name", "<int>1</int>");
    // Counts distinct names, starting at 1 for Name. The others are m1, m2 and so on, so the last
    // one is m followed by count - 1.
    int count = 1;
    // The 4096 bytes left over hold the surrounding tags, the member by which the loop may
    // overshoot and the closing NAME member, so the whole stays within kMaxReplyBytes.
    while (members.size() < kMaxReplyBytes - 4096) {
        members += member("m" + std::to_string(count), "");
        ++count;
    }
    // Same name as the first member apart from case, so count is not raised: index 0 keeps the
    // spelling Name and takes the value 2.
    members += member("NAME", "<int>2</int>");
    const Response r = ReadResponse(reply("<struct>" + members + "</struct>"));
    ASSERT_EQ(r.kind, Kind::Result) << r.problem;
    const Struct &s = r.value.as<Struct>();
    ASSERT_EQ(s.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(s.nameAt(0), "Name");
    EXPECT_EQ(s.valueAt(0), Value(std::int32_t{2}));
    EXPECT_EQ(s.nameAt(static_cast<std::size_t>(count - 1)), "m" + std::to_string(count - 1));
    // Lookup ignores case as well: M7 finds the member stored as m7.
    ASSERT_NE(s.find("M7"), nullptr);
    // find points into the struct and not at a copy, so the result equals the address of the value
    // at index 0 and is good only while the struct lives.
    EXPECT_EQ(s.find("name"), &s.valueAt(0));
}
