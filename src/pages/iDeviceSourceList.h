#pragma once
// The list on the device selection page: a fixed header row "SELECT DEVICE" and one row per
// connected device (a picture and the device's name), in order of arrival. Each row item carries
// its device's name and the value that identifies it (a mounted iPod's volume path, or a
// handheld's iPhone object), so a row and its device come and go together.
// The header row can be selected neither by mouse nor by keyboard. GUI thread only; the
// device-opening worker gets the selected row as a DeviceChoice value (device/DeviceChoice.h).

#include "device/DeviceChoice.h"

#include <QListWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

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

    int DeviceCount() const { return std::max(count() - 1, 0); } // every row below the header
    // The name of the device row below the header at deviceIndex (0 is the first device);
    // std::out_of_range past the last.
    std::string NameAt(int deviceIndex) const;

signals:
    void CellClick(int row, int column, int x, int y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    // The keys never land on the header row: Up and Home stop at the first device.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    // A device's row item: the name and value it was added with, as the worker is handed them.
    class DeviceRow;
    // The device row at a list row, or null for the header and past the end.
    const DeviceRow *DeviceRowAt(int row) const;
};
