#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The three-page introduction shown when no login is stored. It stores nothing.
class OnboardingPageState : public QObject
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

    // Pushes the login page; this page stays beneath it.
    Q_INVOKABLE void goToHome();

signals:
    void currentIndexChanged();

private:
    int m_currentIndex = 0;
    bool m_isLastPage = false;
};
