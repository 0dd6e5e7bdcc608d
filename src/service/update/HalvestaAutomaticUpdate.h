#pragma once
// Asks the vendor service whether an update of the program is offered ("ReturnUpdateInformation"
// with the program id) and hands the announcement to its owner as one event. It compares no
// versions: an update is available when the service names a version text for it. An answer
// that is not a struct (nil included) is reported through Error like any other failure, so the
// owner is never left waiting on it. GUI thread only; owned by the update check page.

#include "service/client/HalvestaXMLRPC.h"

#include <functional>
#include <string>

namespace service {

// The service's announcement, in the order of the event's arguments.
struct UpdateInformation {
    bool freeUpdateAvailable = false;
    bool paidUpdateAvailable = false;
    std::string freeVersion;
    std::string freeDescription;
    std::string freeDownloadUrl;
    bool freeForceUpdate = false;
    std::string paidVersion;
    std::string paidDescription;
    std::string paidDownloadUrl;
    bool paidForceUpdate = false;
    friend bool operator==(const UpdateInformation &, const UpdateInformation &) = default;
};

// Reads the answer's struct; missing members take their defaults (empty, false).
UpdateInformation ReadUpdateInformation(const XMLRPC::Struct &answer);

class HalvestaAutomaticUpdate : public HalvestaXMLRPC {
public:
    explicit HalvestaAutomaticUpdate(QObject *parent = nullptr);

    // Sends the request and returns at once; the outcome is OnReturnUpdateInformation or
    // OnError (method "ReturnUpdateInformation").
    void ReturnUpdateInformation();

    std::function<void(HalvestaAutomaticUpdate &sender, const UpdateInformation &information)>
        OnReturnUpdateInformation;

    static constexpr const char *kMethod = "ReturnUpdateInformation";

protected:
    void ResponseReceived(const std::string &methodName, const XMLRPC::Value &value) override;
};

} // namespace service
