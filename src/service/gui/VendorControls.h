#pragma once
// The small controls the vendor windows share: a label or picture that acts as a link, the
// spinning progress wheel, and edge anchors for windows laid out by hand. GUI thread only;
// each control belongs to the window it is created in.

#include <QLabel>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

namespace servicegui {

// A label (text or picture) that opens an address on a mouse press. With an empty address it
// ignores the mouse: no pointer change, nothing opened. Its text is never read as markup.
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

// A 16 × 16 wheel of twelve spokes that turns while it is visible.
class ProgressWheel : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWheel(QWidget *parent = nullptr);
    bool spinning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    int m_frame = 0;
};

// Controls placed by hand at a design size, following the window's edges they are anchored to
// when the window's size changes: anchored left and right, a control widens with the window;
// right only, it moves with the right edge; likewise top and bottom. Apply() is a pure function
// of the size, so it may run as often as convenient.
class Anchors {
public:
    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    explicit Anchors(QSize designSize) : m_design(designSize) {}

    void add(QWidget *control, QRect designRect, int edges);
    // Moves a control's design rectangle (it then follows its anchors from there).
    void setDesignRect(QWidget *control, QRect designRect);
    QRect designRect(QWidget *control) const;
    void apply(QSize size) const;

private:
    struct Entry {
        QWidget *control;
        QRect rect;
        int edges;
    };
    QSize m_design;
    std::vector<Entry> m_entries;
};

} // namespace servicegui
