#include "device/iPhoneConnectionListener.h"

#include "device/PhoneRecorder.h"
#include "device/SimulatedHandhelds.h"
#include "platform/Ui.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
struct Detection : ::testing::Test {
    SimulatedHandhelds handhelds;
    std::shared_ptr<PhoneRecorder> page = std::make_shared<PhoneRecorder>();

    void SetUp() override
    {
        iPhoneConnectionListener::Instance().AddObserver(page, "Connected");
        iPhoneConnectionListener::Instance().AddObserver(page, "Disconnected");
    }
    void TearDown() override { iPhoneConnectionListener::Shutdown(); }
    bool heard(std::size_t count)
    {
        return support::waitUntil([&] { return page->heard.size() >= count; }, std::chrono::seconds(30));
    }
};
} // namespace

// Arrivals are listed in order and announced on the GUI thread; a leaving device is announced
// with the very object its arrival carried, its connection closed, and the others stay.
TEST_F(Detection, AnnouncesHandheldsAsTheyComeAndGo)
{
    ASSERT_TRUE(iPhoneConnectionListener::IsListening());
    const fs::path first = handhelds.plugDemo("DEV1");
    ASSERT_TRUE(heard(1));
    handhelds.plugDemo("DEV2");
    ASSERT_TRUE(heard(2));
    EXPECT_EQ(page->heard[0].first, "Connected");
    EXPECT_EQ(page->heard[0].second->DeviceHandle(), "DEV1");
    EXPECT_EQ(page->heard[0].second->DeviceName(), "Demo iPhone");
    EXPECT_TRUE(page->heard[0].second->IsConnected());
    EXPECT_EQ(page->heard[1].second->DeviceHandle(), "DEV2");

    fs::remove_all(first);
    ASSERT_TRUE(heard(3));
    EXPECT_EQ(page->heard[2].first, "Disconnected");
    EXPECT_EQ(page->heard[2].second, page->heard[0].second);
    EXPECT_EQ(page->heard[2].second->AFCHandle(), nullptr);
    const auto listed = iPhoneConnectionListener::Connections();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], page->heard[1].second);
}

// A handheld not paired with this computer is listed with its reason and never paired here.
TEST_F(Detection, ListsAnUnpairedHandheldWithItsReason)
{
    handhelds.plugDemo("DEV1", "Paired = false\n");
    ASSERT_TRUE(heard(1));
    const auto phone = page->heard[0].second;
    EXPECT_FALSE(phone->IsConnected());
    EXPECT_TRUE(phone->NeedsPairing());
    EXPECT_EQ(phone->DeviceName(), "Demo iPhone");
    auto opened = phone->ConvertToiPod(platform::FolderItem(handhelds.dir / "data"));
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().message.find("not paired"), std::string::npos);
}

// A handheld whose session does not start is listed with its reason, as an unpaired one is.
TEST_F(Detection, ListsAHandheldWhoseSessionFailsWithItsReason)
{
    handhelds.plugDemo("DEV1", {}, "AMDeviceStartSession = 1002\n");
    ASSERT_TRUE(heard(1));
    const auto phone = page->heard[0].second;
    EXPECT_FALSE(phone->IsConnected());
    EXPECT_FALSE(phone->NeedsPairing());
    EXPECT_EQ(phone->DeviceName(), "Demo iPhone");
    EXPECT_NE(phone->ConnectionProblem().find("session"), std::string::npos) << phone->ConnectionProblem();
    ASSERT_EQ(iPhoneConnectionListener::Connections().size(), 1u);
    auto opened = phone->ConvertToiPod(platform::FolderItem(handhelds.dir / "data"));
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().message.find("session"), std::string::npos);
}

// A device whose connection fails for another reason is neither listed nor announced.
TEST_F(Detection, DropsAHandheldThatCannotConnect)
{
    handhelds.plugDemo("DEV1", {}, "AFCConnectionOpen = 1002\n");
    handhelds.plugDemo("DEV2");
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(page->heard[0].second->DeviceHandle(), "DEV2");
    EXPECT_EQ(iPhoneConnectionListener::Connections().size(), 1u);
}

// With handhelds switched off (MobileDeviceBackend = none) nothing is listened to and no notice
// asks the user to install anything.
TEST(DetectionUnavailable, NoNoticeWithHandheldsSwitchedOff)
{
    mobiledevice::Configure({.backend = "none"});
    int shown = 0;
    mobiledevice::SetNotAvailablePresenter([&](const std::string &) { ++shown; });
    auto page = std::make_shared<PhoneRecorder>();
    iPhoneConnectionListener::Instance().AddObserver(page, "Connected");
    iPhoneConnectionListener::Instance().AddObserver(page, "Disconnected");
    iPhoneConnectionListener::Instance().AddObserver(page, "Connected");
    EXPECT_FALSE(iPhoneConnectionListener::IsListening());
    EXPECT_EQ(shown, 0);
    mobiledevice::SetNotAvailablePresenter(nullptr);
    iPhoneConnectionListener::Shutdown();
    mobiledevice::Configure({});
}
