#pragma once
// A plain page standing where a page of a later part of the program will stand. It says which
// part is missing and, where the road can go on without that part, offers "Continue".
// GUI thread only.

#include "core/gui/HelperWindowHVX.h"

#include <functional>

class PlaceholderPage : public HelperWindowHVX {
    Q_OBJECT
public:
    // onContinue empty: no way on (a dead end, as the incompatibility page is).
    PlaceholderPage(const QString &pageName, const QString &detail, std::function<void()> onContinue = {});

    const QString &pageName() const { return m_pageName; }
    void Continue();

private:
    QString m_pageName;
    std::function<void()> m_onContinue;
};
