#pragma once
// One XML-RPC method call waiting to be sent: the remote method's name and its typed
// parameters in order, and the writer of the request document. A plain value owned by whoever
// builds it; the client keeps its own copy when it sends or queues it.

#include "service/xmlrpc/Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace XMLRPC {

class Message {
public:
    Message() = default;
    explicit Message(std::string methodName) : MethodName(std::move(methodName)) {}
    virtual ~Message() = default;

    std::string MethodName;

    // Appends one parameter typed by GuessType; a typed value (Pair) keeps its own type.
    // A value without an XML-RPC type throws TypeError rather than being left out, which
    // would shift every later parameter.
    void AddParam(const Value &value);
    void AddParam_Array(Array value);
    void AddParam_Boolean(bool value);
    void AddParam_String(std::string value);
    void AddParam_Date(DateTime value);
    void AddParam_Dictionary(Struct value);
    void AddParam_Double(double value);
    void AddParam_Integer(std::int32_t value);
    // Base64 of the bytes as they are now, in lines of at most 76 characters.
    void AddParam_Binary(std::string_view bytes);

    const std::vector<Pair> &Params() const { return m_params; }

    // The request document, written without indentation. Throws TypeError when a parameter
    // has no XML-RPC form.
    std::string Serialize() const;

private:
    std::vector<Pair> m_params;
};

} // namespace XMLRPC
