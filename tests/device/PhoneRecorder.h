/*
 * Keeps events in arrival order and shares ownership of each iPhone, so a phone outlives its
 * disconnection for as long as the recorder holds it.
 */
#pragma once
// What the device-selection page hears from the handheld detection.

#include "core/IObserver.h"
#include "device/iPhone.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct PhoneRecorder : core::IObserver {
    std::vector<std::pair<std::string, std::shared_ptr<iPhone>>> heard;
    bool Notify(core::Subject &, const std::string &eventName, const std::any &value) override
    {
        // A payload of another type makes any_cast throw.
        heard.emplace_back(eventName, std::any_cast<std::shared_ptr<iPhone>>(value));
        return false;
    }
};
