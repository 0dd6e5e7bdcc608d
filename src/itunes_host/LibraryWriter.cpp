/*
 * Turns a property-list tree into XML text by recursion, appending to one string. writeLibraryXml
 * writes the header and hands the root to writeNode at depth 0; for a dictionary writeNode goes
 * through writeEntries, which calls writeNode again for each value. The caller puts down the tabs
 * before a node's first line, and writeNode ends each value with a line feed, so both halves must
 * change together.
 */
#include "itunes_host/LibraryWriter.h"

#include "itunes/PropertyList.h"
#include "platform/Text.h"

#include <QByteArray>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace itunes_host {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr std::int64_t kPlistEpoch = 978307200;

void escaped(std::string &out, std::string_view value)
{
    // XML 1.0 allows no C0 control other than tab, line feed and carriage return; a file name
    // holding one must not make the whole library unreadable.
    for (const char c : text::sanitizeUtf8(value)) {
        switch (c) {
        case '&':
            out += "&#38;";
            break;
        case '<':
            out += "&#60;";
            break;
        case '>':
            out += "&#62;";
            break;
        default:
            // The cast matters where char is signed: bytes of a multi-byte UTF-8 character would
            // be negative there, count as below 0x20 and be replaced. With it, "é" (C3 A9) passes
            // through unchanged.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += "\xEF\xBF\xBD";
            else
                out += c;
        }
    }
}

// The node counts seconds from 2001, so 86400 gives 2001-01-02T00:00:00Z. Microseconds are
// dropped, as the format has no place for them.
std::string dateText(plist_t node)
{
    std::int32_t sec = 0, usec = 0;
    plist_get_date_val(node, &sec, &usec);
    const std::time_t t = static_cast<std::time_t>(kPlistEpoch + sec);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

// Seventeen significant digits bring the same double back when the text is read: 0.1 becomes
// 0.10000000000000001. Infinity and NaN become 0.
std::string realText(double value)
{
    if (!std::isfinite(value))
        return "0";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// Declared ahead because writeEntries and writeNode call each other.
void writeNode(std::string &out, plist_t node, int depth);

void writeEntries(std::string &out, plist_t dict, int depth)
{
    itunes::forEachEntry(dict, [&](const std::string &key, plist_t value) {
        out.append(depth, '\t');
        out += "<key>";
        escaped(out, key);
        out += "</key>";
        const plist_type type = plist_get_node_type(value);
        if (type == PLIST_DICT || type == PLIST_ARRAY) {
            out += '\n';
            out.append(depth, '\t');
        }
        writeNode(out, value, depth);
        return true;
    });
}

void writeNode(std::string &out, plist_t node, int depth)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT:
        out += "<dict>\n";
        writeEntries(out, node, depth + 1);
        out.append(depth, '\t');
        // iTunesTrackList::Parse splits tracks at "</dict>", a line feed and a tab, so the line
        // feed must follow the closing tag directly and indentation must stay tabs.
        out += "</dict>\n";
        return;
    case PLIST_ARRAY: {
        out += "<array>\n";
        const std::uint32_t size = plist_array_get_size(node);
        for (std::uint32_t i = 0; i < size; ++i) {
            out.append(depth + 1, '\t');
            writeNode(out, plist_array_get_item(node, i), depth + 1);
        }
        out.append(depth, '\t');
        out += "</array>\n";
        return;
    }
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        out += value ? "<true/>\n" : "<false/>\n";
        return;
    }
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Read as signed, so a stored 18446744073709551615 is written as -1.
        out += "<integer>" + std::to_string(static_cast<std::int64_t>(value)) + "</integer>\n";
        return;
    }
    case PLIST_UID: {
        std::uint64_t value = 0;
        plist_get_uid_val(node, &value);
        out += "<integer>" + std::to_string(value) + "</integer>\n";
        return;
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        out += "<real>" + realText(value) + "</real>\n";
        return;
    }
    case PLIST_DATE:
        out += "<date>" + dateText(node) + "</date>\n";
        return;
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char *data = plist_get_data_ptr(node, &length);
        // Wraps the node's own buffer without copying it; that holds because the bytes are encoded
        // before the tree can change.
        const QByteArray bytes = QByteArray::fromRawData(data, static_cast<qsizetype>(length));
        out += "<data>" + bytes.toBase64().toStdString() + "</data>\n";
        return;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::uint64_t length = 0;
        const char *value = plist_get_string_ptr(node, &length);
        out += "<string>";
        escaped(out, std::string_view(value ? value : "", value ? length : 0));
        out += "</string>\n";
        return;
    }
    default:
        // Any other node type still gets a value, so its key is not left without one.
        out += "<string></string>\n";
        return;
    }
}

} // namespace

std::string writeLibraryXml(plist_t root)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";
    writeNode(out, root, 0);
    out += "</plist>\n";
    return out;
}

} // namespace itunes_host
