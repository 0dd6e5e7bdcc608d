// The Qt headers the window code includes most, on top of the standard ones; only for targets
// that link Qt Widgets.
#pragma once

#include "code.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
