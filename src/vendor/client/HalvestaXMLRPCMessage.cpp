/*
 * Adds XMLRPCVersion, CompanyKey and the machine identifier as parameters, in that order, before a
 * caller can add its own.
 */
#include "vendor/client/HalvestaXMLRPCMessage.h"

#include "vendor/client/ComputerInformation.h"
#include "vendor/client/VendorSettings.h"

namespace vendor {

HalvestaXMLRPCMessage::HalvestaXMLRPCMessage()
{
    const VendorSettings settings = VendorSettings::Current();
    AddParam_String(settings.XMLRPCVersion);
    AddParam_String(settings.CompanyKey);
    AddParam_String(MachineIdentifier());
}

// Delegates first, so named messages carry them too.
HalvestaXMLRPCMessage::HalvestaXMLRPCMessage(std::string methodName) : HalvestaXMLRPCMessage()
{
    MethodName = std::move(methodName);
}

} // namespace vendor
