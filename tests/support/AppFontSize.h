#pragma once
// The desktop's font at another point size for as long as it lives, as a user who set a larger
// font sees the program; the font before it is put back at the end. Make it before the window
// under test, so the window is laid out in it.

#include <QApplication>
#include <QFont>

namespace support {

class AppFontSize {
public:
    explicit AppFontSize(int pointSize) : m_before(QApplication::font())
    {
        QFont font = m_before;
        font.setPointSize(pointSize);
        QApplication::setFont(font);
    }
    ~AppFontSize() { QApplication::setFont(m_before); }
    AppFontSize(const AppFontSize &) = delete;
    AppFontSize &operator=(const AppFontSize &) = delete;

private:
    QFont m_before;
};

} // namespace support
