#pragma once
// The owner types of every libimobiledevice, libusbmuxd and libplist handle the backend obtains:
// each handle goes into one of these on the line that obtains it, so every road out of a function,
// failures included, frees it with its own free function. No raw handle sits in a member.

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace mobiledevice::imobile {

struct IdeviceFree {
    void operator()(idevice_t device) const noexcept { idevice_free(device); }
};
struct LockdownFree {
    void operator()(lockdownd_client_t client) const noexcept { lockdownd_client_free(client); }
};
struct ServiceDescriptorFree {
    void operator()(lockdownd_service_descriptor_t service) const noexcept
    {
        lockdownd_service_descriptor_free(service);
    }
};
struct AfcFree {
    void operator()(afc_client_t client) const noexcept { afc_client_free(client); }
};
struct AfcDictionaryFree {
    void operator()(char **dictionary) const noexcept { afc_dictionary_free(dictionary); }
};
struct PlistFree {
    void operator()(plist_t node) const noexcept { plist_free(node); }
};
struct CFree {
    void operator()(void *memory) const noexcept { std::free(memory); }
};

// The device handle is shared: the lockdown client, a started service and an AFC client all use
// the device's connection details, so it goes last.
using Device = std::shared_ptr<std::remove_pointer_t<idevice_t>>;
using Lockdown = std::unique_ptr<std::remove_pointer_t<lockdownd_client_t>, LockdownFree>;
using ServiceDescriptor = std::unique_ptr<std::remove_pointer_t<lockdownd_service_descriptor_t>, ServiceDescriptorFree>;
using Afc = std::unique_ptr<std::remove_pointer_t<afc_client_t>, AfcFree>;
using AfcDictionary = std::unique_ptr<char *, AfcDictionaryFree>;
using Plist = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;
using CString = std::unique_ptr<char, CFree>;

} // namespace mobiledevice::imobile
