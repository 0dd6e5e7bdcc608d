#pragma once
// The main window's one toolbar. Its items are the actions pages hand over, each named after
// its item (objectName "tbrBack" …). GUI thread only.

#include <QToolBar>

class MainWindowHVXToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit MainWindowHVXToolbar(QWidget *parent = nullptr);
};
