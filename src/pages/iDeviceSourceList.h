#pragma once
// The list on the device selection page: a fixed header row "SELECT DEVICE" and one row per
// connected device (a picture and the device's name), in order of arrival. Each row keeps the
// value that identifies its device: a mounted iPod's volume path, or a handheld's iPhone object.
// The header row can be selected neither by mouse nor by keyboard. GUI thread only; the
// device-opening worker gets the selected row as a DeviceChoice value (device/DeviceChoice.h).

#include "device/DeviceChoice.h"

#include <QListWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class iDeviceSourceList : public QListWidget {
    Q_OBJECT
public:
    // A mounted iPod's volume path, or the handheld the connection listener announced.
    using DeviceValue = ::DeviceChoice::Value;
    using DeviceChoice = ::DeviceChoice;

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
