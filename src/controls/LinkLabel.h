#pragma once
// A label (text or picture) that acts as a link: a press on it emits linkActivated(address),
// which its window connects to whatever opens addresses. With an empty address it ignores the
// mouse: no pointer change, nothing emitted. Its text is never read as markup. GUI thread only;
// owned by the window it is created in.

#include <QLabel>

#include <string>

namespace controls {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget *parent = nullptr);

    void setAddress(std::string address) { m_address = std::move(address); }
    const std::string &address() const { return m_address; }
    // Underline the text while the pointer is over it.
    void setUnderlineOnHover(bool on) { m_underlineOnHover = on; }
    bool hovered() const { return m_hovered; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setUnderline(bool on);

    std::string m_address;
    bool m_underlineOnHover = false;
    bool m_hovered = false;
};

// A plain text label: text from the service, a device or a setting is shown as it is.
QLabel *plainLabel(const QString &text, QWidget *parent);

} // namespace controls
