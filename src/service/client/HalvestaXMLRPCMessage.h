#pragma once
// A call to the vendor service: every one begins with three strings, the protocol version,
// the vendor key and this computer's identifier, before the call's own parameters. A value.

#include "service/xmlrpc/Message.h"

namespace service {

class HalvestaXMLRPCMessage : public XMLRPC::Message {
public:
    HalvestaXMLRPCMessage();
    explicit HalvestaXMLRPCMessage(std::string methodName);
};

} // namespace service
