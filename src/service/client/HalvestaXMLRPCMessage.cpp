/*
 * Adds the service's three leading strings during construction, so parameters added later follow
 * them in order.
 */
#include "service/client/HalvestaXMLRPCMessage.h"

#include "service/client/ComputerInformation.h"
#include "service/client/VendorSettings.h"

namespace service {

HalvestaXMLRPCMessage::HalvestaXMLRPCMessage()
{
    const VendorSettings settings = VendorSettings::Current();
    AddParam_String(settings.XMLRPCVersion);
    AddParam_String(settings.CompanyKey);
    AddParam_String(MachineIdentifier());
}

// Delegation puts the leading strings in place before the name is set.
HalvestaXMLRPCMessage::HalvestaXMLRPCMessage(std::string methodName) : HalvestaXMLRPCMessage()
{
    MethodName = std::move(methodName);
}

} // namespace service
