#pragma once
// The list on the device selection page: a fixed header row "SELECT DEVICE" and one row per
// connected device (a picture and the device's name), in order of arrival. Each row keeps the
// value that identifies its device: a mounted iPod's volume path, or a handheld's iPhone object.
// The header row can be selected neither by mouse nor by keyboard. GUI thread only, except
// OpenDevice, which runs on the device-opening worker.

#include "device/iPod.h"
#include "platform/Result.h"

#include <QListWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class iPhone;

class iDeviceSourceList : public QListWidget {
    Q_OBJECT
public:
    // A mounted iPod's volume path, or the handheld the connection listener announced.
    using DeviceValue = std::variant<std::string, std::shared_ptr<iPhone>>;

    // What the worker needs to open the selected device, read on the GUI thread before it starts,
    // so the worker never touches the list.
    struct DeviceChoice {
        std::string name;
        DeviceValue value;
    };

    static constexpr int kRowHeight = 30;
    static constexpr int kTextPixelSize = 20;

    explicit iDeviceSourceList(QWidget *parent = nullptr);

    // Appends a device row. A handheld listed without a connection (not paired with this
    // computer) is greyed, with the reason as its tooltip; it stays selectable so Next says why.
    void AddDevice(const std::string &name, const QIcon &picture, DeviceValue value);
    // Removes every row whose value is this device: volume paths compare exactly (Linux paths
    // are case-sensitive), handhelds by identity. A value that matches no row changes nothing.
    void RemoveDevice(const DeviceValue &value);

    // The selected device row, or none (no row, or somehow the header).
    std::optional<DeviceChoice> SelectedDevice() const;
    // Builds the device object of a choice: the long step (device information, database copied
    // and read). Any thread; an expected failure comes back as an error.
    static platform::Result<std::shared_ptr<iPod>> OpenDevice(const DeviceChoice &choice);

    int DeviceCount() const { return int(mValues.size()); }
    std::string NameAt(int deviceIndex) const { return mNames.at(std::size_t(deviceIndex)); }

signals:
    void CellClick(int row, int column, int x, int y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    // The keys never land on the header row: Up and Home stop at the first device.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void RemoveDeviceAtIndex(int row);

    std::vector<DeviceValue> mValues;
    std::vector<std::string> mNames;
    std::vector<QIcon> mPictures;
};
