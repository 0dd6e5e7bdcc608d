// The key scan, its grabbers and the entity decoder.

#include "itunes/LibraryScan.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace itunes;

namespace {

struct Seen {
    std::vector<std::pair<std::string, std::string>> keys; // key, grabbed string value
};

void record(Seen &seen, std::string_view data, std::size_t keyStart, std::size_t keyLength, std::size_t value)
{
    seen.keys.emplace_back(std::string(data.substr(keyStart, keyLength)), std::string(Grab::String(data, value)));
}

KeyTokenizer<Seen> tokens()
{
    KeyTokenizer<Seen> t;
    t.TokenHandler("Name", &record);
    t.TokenHandler("Track ID", &record);
    return t;
}

} // namespace

// Keys reach their handler after trimming and without regard to case; other keys, including
// those inside nested values, are passed over; a repeated key is handled each time.
TEST(KeyScan, DispatchesRegisteredKeys)
{
    const std::string section =
        "\t<key>Other</key><string>no</string>\n"
        "\t<key> name\n</key><string>A &#38; B</string>\n"
        "\t<key>Nested</key>\n\t<dict>\n\t\t<key>Track ID</key><integer>7</integer>\n\t</dict>\n"
        "\t<key></key><string>empty key</string>\n"
        "\t<key>Name</key><string>later</string>\n";
    Seen seen;
    EXPECT_FALSE(ScanKeys(section, tokens(), seen));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"name", "A &#38; B"}, {"Track ID", "7"}, {"Name", "later"}};
    EXPECT_EQ(seen.keys, expected);

    Seen none;
    EXPECT_FALSE(ScanKeys("<dict><string>no keys</string></dict>", tokens(), none));
    EXPECT_TRUE(none.keys.empty());
}

// A "<key>" without "</key>" stops the scan with its position (counted from 1, right after
// the tag); what was stored before stays.
TEST(KeyScan, MissingEndTag)
{
    const std::string section = "<key>Name</key><string>kept</string>\n<key>Name<string>lost</string>";
    Seen seen;
    const auto error = ScanKeys(section, tokens(), seen);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Message, "Missing </key>");
    EXPECT_EQ(error->Position, static_cast<std::int32_t>(section.rfind("<key>") + 5 + 1));
    ASSERT_EQ(seen.keys.size(), 1u);
    EXPECT_EQ(seen.keys[0].second, "kept");
}

// Every prefix of a section scans without reading past its end, and reads exactly what is whole
// in it: each key once its "</key>" is there, a value once the next tag begins, and a "<key>" left
// open is reported.
TEST(KeyScan, TruncatedSectionsStayInBounds)
{
    const std::string section = "\t<key>Name</key><string>x</string>\n\t<key>Track ID</key><integer>12</integer>\n";
    const auto count = [](const std::string &text, const std::string &what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    for (std::size_t cut = 0; cut <= section.size(); ++cut) {
        const std::string part = section.substr(0, cut); // its own buffer, so ASan sees overreads
        SCOPED_TRACE(part);
        Seen seen;
        const auto error = ScanKeys(part, tokens(), seen);
        const std::size_t closedKeys = count(part, "</key>");
        EXPECT_EQ(error.has_value(), count(part, "<key>") > closedKeys);
        ASSERT_EQ(seen.keys.size(), closedKeys);
        if (closedKeys >= 1) {
            EXPECT_EQ(seen.keys[0].first, "Name");
            // A string value ends at the next tag.
            EXPECT_EQ(seen.keys[0].second, part.find("<string>x<") != std::string::npos ? "x" : "");
        }
        if (closedKeys == 2) {
            EXPECT_EQ(seen.keys[1].first, "Track ID");
        }
    }
}

TEST(Grab, ValuesAndBooleans)
{
    const std::string d = "</key><integer> 42</integer><real>2.5e1x</real><string></string><integer>-3";
    EXPECT_EQ(Grab::Integer(d, 6), 42);
    EXPECT_EQ(Grab::Double(d, d.find("<real>")), 25.0);
    EXPECT_EQ(Grab::String(d, d.find("<string>")), "");
    EXPECT_EQ(Grab::Integer(d, d.rfind("<integer>")), 0) << "a value without its closing tag reads as 0";
    EXPECT_EQ(Grab::Integer("<integer>abc</integer>", 0), 0);
    EXPECT_EQ(Grab::String("no tags", 0), "");
    EXPECT_EQ(Grab::String("<s>x", 99), "");

    const struct {
        const char *value;
        bool expected;
    } booleans[] = {{"<true/>", true},         {"<false/>", false}, {"<FALSE/>", false}, {"<other/>", true},
                    {"\n\t\t<false/>", false}, {"", true},          {"<false", true}};
    for (const auto &b : booleans) {
        SCOPED_TRACE(b.value);
        EXPECT_EQ(Grab::Boolean(b.value, 0), b.expected);
    }
}

TEST(DecodeHTMLEntities, PredefinedAndNumeric)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"A &amp; B", "A & B"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"&#38;&#x26;&#X26;", "&&&#X26;"},
        {"&#252;&#x1F600;", "ü\xF0\x9F\x98\x80"},
        {"&#0; &#xD800; &#x110000;", "&#0; &#xD800; &#x110000;"},
        {"&nbsp; & ;&unknown;", "&nbsp; & ;&unknown;"},
        {"tail &", "tail &"},
        {"&amp;amp;", "&amp;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(DecodeHTMLEntities(c.in), c.out);
    }
}

// One tokenizer serves scans on several threads at once: each fills its own target.
TEST(KeyScan, OneTokenizerManyThreads)
{
    const auto shared = tokens();
    std::vector<std::thread> threads;
    std::vector<Seen> results(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const std::string section = "<key>Name</key><string>" + std::to_string(t) + "</string>\n";
            for (int i = 0; i < 200; ++i)
                (void)ScanKeys(section, shared, results[t]);
        });
    for (auto &th : threads)
        th.join();
    for (int t = 0; t < 4; ++t) {
        ASSERT_EQ(results[t].keys.size(), 200u);
        EXPECT_EQ(results[t].keys.back().second, std::to_string(t));
    }
}
