/*
 * Sends the update question to the vendor service and turns the answer into an announcement. The
 * request takes its program id and server address from the current settings, and the base class
 * carries it. The answer comes back through the response handler, which checks its method and
 * shape before reading it and raising the owner's event.
 */
#include "service/update/HalvestaAutomaticUpdate.h"

#include "platform/Text.h"
#include "service/client/HalvestaXMLRPCMessage.h"
#include "service/client/VendorSettings.h"

namespace service {

// A missing member and an empty version text end alike: the matching "available" flag stays false,
// even if a description, address or force flag came with it.
UpdateInformation ReadUpdateInformation(const XMLRPC::Struct &answer)
{
    auto text = [&](const char *name) {
        const XMLRPC::Value *v = answer.find(name);
        return v ? v->toText("") : std::string();
    };
    auto flag = [&](const char *name) {
        const XMLRPC::Value *v = answer.find(name);
        return v ? v->toBoolean(false) : false;
    };
    UpdateInformation info;
    info.freeVersion = text("FreeVersion");
    info.freeDescription = text("FreeDescription");
    info.freeDownloadUrl = text("FreeDownloadUrl");
    info.freeForceUpdate = flag("FreeForceUpdate");
    info.paidVersion = text("PaidVersion");
    info.paidDescription = text("PaidDescription");
    info.paidDownloadUrl = text("PaidDownloadUrl");
    info.paidForceUpdate = flag("PaidForceUpdate");
    // Only the version text announces an update; an address alone announces nothing.
    info.freeUpdateAvailable = !info.freeVersion.empty();
    info.paidUpdateAvailable = !info.paidVersion.empty();
    return info;
}

HalvestaAutomaticUpdate::HalvestaAutomaticUpdate(QObject *parent) : HalvestaXMLRPC(parent) {}

void HalvestaAutomaticUpdate::ReturnUpdateInformation()
{
    // A failed computer report must not cost the user the update check.
    IsCreateComputerInformationRequired = false;
    const VendorSettings settings = VendorSettings::Current();
    HalvestaXMLRPCMessage message(kMethod);
    message.AddParam_String(settings.ProgramID);
    // The address is set before sending and read anew at each request, so a changed setting takes
    // effect at the next check.
    RPCServer = settings.ServerUrl;
    SendMessage(message);
}

// Answers to other methods are ignored here. The method name is compared without regard to case,
// and the type check must come before as<Struct>().
void HalvestaAutomaticUpdate::ResponseReceived(const std::string &methodName, const XMLRPC::Value &value)
{
    if (!text::equalsIgnoreCase(methodName, kMethod))
        return;
    if (!value.is<XMLRPC::Struct>()) {
        Error(methodName, XMLRPC::kBadReply, "the update information is not a struct");
        return;
    }
    if (OnReturnUpdateInformation)
        OnReturnUpdateInformation(*this, ReadUpdateInformation(value.as<XMLRPC::Struct>()));
}

} // namespace service
