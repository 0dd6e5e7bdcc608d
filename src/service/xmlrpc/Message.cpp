/*
 * Collects the typed parameters of one method call and writes them out as a methodCall document.
 * The AddParam methods only append to m_params, in call order, and most of them check nothing;
 * whether a type name and its value fit together is settled by Encode when Serialize runs. A
 * caller must therefore expect TypeError from both steps.
 */
#include "service/xmlrpc/Message.h"

#include "service/xmlrpc/Codec.h"

#include <QByteArray>

#include <pugixml.hpp>

#include <cmath>
#include <sstream>

namespace XMLRPC {

void Message::AddParam(const Value &value)
{
    if (value.kind() == Value::Kind::Typed) {
        // Stored unchecked: a wrong type name shows up only in Serialize.
        m_params.push_back(value.typed());
        return;
    }
    const std::string type = GuessType(value);
    // Positions in messages count from one: with two parameters stored, the failing one is
    // "parameter 3".
    if (type.empty())
        throw TypeError("parameter " + std::to_string(m_params.size() + 1) + " of \"" + MethodName +
                        "\" has no XML-RPC type");
    if (value.is<double>() && !std::isfinite(value.as<double>()))
        throw TypeError("parameter " + std::to_string(m_params.size() + 1) + " is not a finite number");
    m_params.push_back(Pair{type, value});
}

void Message::AddParam_Array(Array value)
{
    m_params.push_back(Pair{"array", std::move(value)});
}
void Message::AddParam_Boolean(bool value)
{
    m_params.push_back(Pair{"boolean", value});
}
void Message::AddParam_String(std::string value)
{
    m_params.push_back(Pair{"string", std::move(value)});
}
void Message::AddParam_Date(DateTime value)
{
    m_params.push_back(Pair{"dateTime.iso8601", value});
}
void Message::AddParam_Dictionary(Struct value)
{
    m_params.push_back(Pair{"struct", std::move(value)});
}
void Message::AddParam_Double(double value)
{
    // Unlike AddParam, this accepts NaN and infinities; FormatDouble throws for them during
    // Serialize.
    m_params.push_back(Pair{"double", value});
}
void Message::AddParam_Integer(std::int32_t value)
{
    m_params.push_back(Pair{"int", value});
}

void Message::AddParam_Binary(std::string_view bytes)
{
    const QByteArray encoded = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
    std::string lines;
    // Line breaks go between lines, with none at the end. 57 bytes encode to 76 characters and
    // stay on one line; 58 bytes encode to 80 and give lines of 76 and 4.
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        if (i > 0)
            lines += '\n';
        lines.append(encoded.constData() + i, static_cast<std::size_t>(std::min<qsizetype>(76, encoded.size() - i)));
    }
    m_params.push_back(Pair{"base64", std::move(lines)});
}

std::string Message::Serialize() const
{
    // The document is local, so a TypeError from Encode discards the partial tree and leaves the
    // message unchanged.
    pugi::xml_document doc;
    pugi::xml_node call = doc.append_child("methodCall");
    const std::string name = XmlSafeText(MethodName);
    call.append_child("methodName").append_child(pugi::node_pcdata).set_value(name.c_str());
    // Added even when there are no parameters, which gives an empty params element.
    pugi::xml_node params = call.append_child("params");
    for (const Pair &param : m_params)
        Encode(param, params.append_child("param").append_child("value"));
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

} // namespace XMLRPC
