#pragma once
// The one layout every page and window places its controls with: each control has the
// rectangle it was designed at, for the container's design size, and the edges it is locked
// to. The rectangle is the least a control gets: a button or a one-line label whose text needs
// more in the current font grows to it, and the container's needed size grows with it. Locked left and right, a control
// widens with the container; right only, it moves with the right edge; neither, it stays where it was designed
// (likewise top and bottom). The place is a pure function of the container's size, so no resize, however many or in
// whatever order, moves a control anywhere but there. GUI thread only; the layout belongs to the widget it lays out.

#include <QFlags>
#include <QLayout>
#include <QRect>
#include <QSize>

#include <vector>

namespace controls {

enum class Lock { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Locks, Lock)
Q_DECLARE_OPERATORS_FOR_FLAGS(Locks)

inline constexpr Locks kLockAll = Locks(int(Lock::Left) | int(Lock::Top) | int(Lock::Right) | int(Lock::Bottom));
inline constexpr Locks kLockTopLeft = Locks(int(Lock::Left) | int(Lock::Top));

class AnchorLayout : public QLayout {
public:
    // designSize: the container's size the rectangles are given for; the container's size hint.
    explicit AnchorLayout(QWidget *container, QSize designSize);
    ~AnchorLayout() override;

    // Places control (made a child of the container) at designRect, locked to the given edges.
    void add(QWidget *control, QRect designRect, Locks locks);
    // Moves a control's design rectangle; it follows its locks from there.
    void setDesignRect(QWidget *control, QRect designRect);
    QRect designRect(QWidget *control) const;
    // Gives one control a new rectangle and locks, measured against its own reference size of
    // the container instead of the design size (a page in the main window is placed for the
    // window's size at the moment it is pushed or locked).
    void rebase(QWidget *control, QRect rect, QSize containerSize, Locks locks);
    // Where control stands when the container has the given size.
    QRect placeOf(const QWidget *control, QSize containerSize) const;
    // The edges control is locked to; none for a widget the layout does not hold.
    Locks locksOf(const QWidget *control) const;
    QSize designSize() const { return m_design; }
    // The design size, or more where a control that grew to its text needs it to keep its
    // margins.
    QSize neededSize() const;

    // Where a control designed at rect with these locks lies when the container is actual.
    static QRect place(QRect rect, Locks locks, QSize designSize, QSize actual);

    // The layout of widget's own layout when it is an AnchorLayout, else null.
    static AnchorLayout *of(const QWidget *widget);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    struct Entry {
        QLayoutItem *item;
        QRect rect;
        Locks locks;
        QSize reference; // the container's size rect is given for
    };
    void placeNow(const Entry &entry);
    static QRect grown(const Entry &entry, QRect placed);
    Entry *find(const QWidget *control);
    const Entry *find(const QWidget *control) const;

    QSize m_design;
    std::vector<Entry> m_entries;
};

} // namespace controls
