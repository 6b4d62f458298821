#pragma once

#include "pages/page_state.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class Navigator;

// The three-page introduction shown when no login is stored. It stores nothing.
class OnboardingPageState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool isLastPage READ isLastPage NOTIFY currentIndexChanged)
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)

public:
    explicit OnboardingPageState(QObject* parent = nullptr);

    [[nodiscard]] int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    [[nodiscard]] bool isLastPage() const { return m_isLastPage; }
    [[nodiscard]] static QVariantList pages();

    // Pushes the login page; this page stays beneath it. The name is the one the program has
    // always used for this step, although it leads to the login page, not home.
    Q_INVOKABLE void goToHome();

signals:
    void currentIndexChanged();

protected:
    void attached(AppServices& app) override;

private:
    Navigator* m_navigator = nullptr;
    int m_currentIndex = 0;
    bool m_isLastPage = false;
};
