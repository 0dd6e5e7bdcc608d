#pragma once
// The dead end for a version newer than the program supports (iTunes, an iPod or a handheld):
// three lines naming the supported and the found version and where a compatible version can be
// had; the toolbar offers "Close Program" and a visit to the company's web site. Reports the
// event to the vendor service when made. GUI thread only.

#include "pages/PageSettings.h"
#include "window/HelperWindowHVX.h"

#include <string>

class QLabel;

class winNotCompatible : public HelperWindowHVX {
    Q_OBJECT
public:
    static constexpr int kWidth = 757, kHeight = 136;

    winNotCompatible(std::string subject, std::string expectedVersion, std::string yourVersion,
                     pages::PageSettings settings);

    std::unique_ptr<QToolBar> Toolbar() override;
    void ToolbarAction(QToolBar *toolbar, QAction *item) override;

    // The usage event for a subject: "IncompatibleiTunesVersion" … or empty.
    static std::string EventNameFor(const std::string &subject);
    // The page's three lines.
    QString Message() const;

    QLabel *StaticText1 = nullptr;

protected:
    void Open() override;

private:
    std::string mSubject, mExpectedVersion, mYourVersion;
    pages::PageSettings m_settings;
};
