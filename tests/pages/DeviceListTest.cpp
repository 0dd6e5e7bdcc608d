// The device list and the version gate of the device selection page.
#include "pages/iDeviceSourceList.h"
#include "pages/winSelectIDevice.h"

#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(VersionGate, DecidesByKindAndVersion)
{
    struct Case {
        const char *version;
        bool handheld;
        bool handOver;
        const char *subject;
    } cases[] = {
        {"1", false, true, ""},           {"1.3", false, true, ""},        {"1.3.1", false, false, "iPod"},
        {"4.3", true, true, ""},          {"4.2.1", true, true, ""},       {"4.3.0", true, true, ""},
        {"4.3.1", true, false, "iPhone"}, {"5.0", true, false, "iPhone"},  {"", true, false, "iPhone"},
        {"", false, false, "iPod"},       {"10.0", true, false, "iPhone"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.handheld ? " handheld" : " iPod"));
        const winSelectIDevice::Gate gate = winSelectIDevice::VersionGate(c.version, c.handheld);
        EXPECT_EQ(gate.handOver, c.handOver);
        // The subject and the expected version are the words for a refusal, so they are compared
        // only then.
        if (!c.handOver) {
            EXPECT_EQ(gate.subject, c.subject);
            EXPECT_EQ(gate.expectedVersion, c.handheld ? "4.3" : "1.3");
        }
    }
}

class DeviceList : public ::testing::Test {
protected:
    // The list needs a size and must be shown for its rows to have the rectangles that the mouse
    // test clicks in.
    void SetUp() override
    {
        list.resize(326, 381);
        list.show();
    }
    // Device indexes leave the header out: device 0 is in list row 1, which is why the tests
    // select rows one higher than the index.
    QStringList names() const
    {
        QStringList shown;
        for (int i = 0; i < list.DeviceCount(); ++i)
            shown << QString::fromStdString(list.NameAt(i));
        return shown;
    }
    iDeviceSourceList list;
};

TEST_F(DeviceList, RemovingTheMiddleDeviceKeepsTheOthersInOrder)
{
    list.AddDevice("A", {}, std::string("/media/u/A"));
    list.AddDevice("B", {}, std::string("/media/u/B"));
    list.AddDevice("C", {}, std::string("/media/u/C"));
    list.RemoveDevice(std::string("/media/u/B"));
    EXPECT_EQ(names(), (QStringList{"A", "C"}));
    EXPECT_EQ(list.count(), 3); // the header row and two devices
    // Row 0 is the header and row 1 is A, so C has moved up to row 2.
    list.setCurrentRow(2);
    ASSERT_TRUE(list.SelectedDevice());
    EXPECT_EQ(std::get<std::string>(list.SelectedDevice()->value), "/media/u/C");
}

// A row taken out or the rows sorted through the list's own calls keep each row with its device.
TEST_F(DeviceList, EachRowKeepsItsDeviceWhateverMovesTheRows)
{
    list.AddDevice("C", {}, std::string("/media/u/C"));
    list.AddDevice("A", {}, std::string("/media/u/A"));
    list.AddDevice("B", {}, std::string("/media/u/B"));
    // takeItem hands the item over to the caller, who must delete it. Row 1 is C, the device added
    // first.
    delete list.takeItem(1);
    EXPECT_EQ(names(), (QStringList{"A", "B"}));
    list.setCurrentRow(1);
    ASSERT_TRUE(list.SelectedDevice());
    EXPECT_EQ(list.SelectedDevice()->name, "A");
    EXPECT_EQ(std::get<std::string>(list.SelectedDevice()->value), "/media/u/A");

    list.AddDevice("0", {}, std::string("/media/u/0"));
    list.sortItems(Qt::DescendingOrder); // "SELECT DEVICE" stays first, then B, A, 0
    EXPECT_EQ(names(), (QStringList{"B", "A", "0"}));
    // Removal after sorting must find A by its path in the row it has moved to; 0 then goes from
    // row 3 to row 2.
    list.RemoveDevice(std::string("/media/u/A"));
    EXPECT_EQ(names(), (QStringList{"B", "0"}));
    list.setCurrentRow(2);
    ASSERT_TRUE(list.SelectedDevice());
    EXPECT_EQ(std::get<std::string>(list.SelectedDevice()->value), "/media/u/0");
}

// Adding the same path twice gives two rows, and one removal takes both. "ipod" differs only in
// case and stays, and removing an unknown path changes nothing.
TEST_F(DeviceList, PathsMatchExactlyAndEveryMatchGoes)
{
    list.AddDevice("IPOD", {}, std::string("/media/u/IPOD"));
    list.AddDevice("ipod", {}, std::string("/media/u/ipod"));
    list.AddDevice("IPOD", {}, std::string("/media/u/IPOD"));
    list.RemoveDevice(std::string("/media/u/IPOD"));
    EXPECT_EQ(names(), (QStringList{"ipod"}));
    list.RemoveDevice(std::string("/media/u/nothing"));
    EXPECT_EQ(names(), (QStringList{"ipod"}));
}

TEST_F(DeviceList, TheHeaderCanBeSelectedNeitherByMouseNorByKeyboard)
{
    list.AddDevice("A", {}, std::string("/media/u/A"));
    const QRect header = list.visualItemRect(list.item(0));
    // Sent to the viewport because item rectangles are in its coordinates.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, header.center());
    EXPECT_FALSE(list.SelectedDevice());
    EXPECT_TRUE(list.selectedItems().isEmpty());

    const QRect device = list.visualItemRect(list.item(1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, device.center());
    ASSERT_TRUE(list.SelectedDevice());
    // The device is in row 1, straight below the header, so Up and Home would each move the
    // selection to row 0 if it could be selected.
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Home);
    ASSERT_TRUE(list.SelectedDevice());
    EXPECT_EQ(list.SelectedDevice()->name, "A");
}

TEST_F(DeviceList, NoDeviceNoChoice)
{
    // The header is there from the start, so an empty list has one row.
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->text(), "SELECT DEVICE");
    EXPECT_FALSE(list.SelectedDevice());
}

} // namespace
