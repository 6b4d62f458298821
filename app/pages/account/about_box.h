#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the about box shows: the program, its version, and every library and asset it ships or
// links with its licence, whose full text is bundled in the program.
class AboutBoxInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString legalNotice READ legalNotice CONSTANT)
    // Each entry: {"name", "license"}; its text through licenseText(index).
    Q_PROPERTY(QVariantList components READ components CONSTANT)

public:
    static constexpr auto kVersion = "1.0.0";

    explicit AboutBoxInfo(QObject* parent = nullptr);

    [[nodiscard]] QString version() const { return QLatin1String(kVersion); }
    [[nodiscard]] QString legalNotice() const;
    [[nodiscard]] QVariantList components() const;
    // The full licence text of the component at index; empty for an index out of range.
    Q_INVOKABLE [[nodiscard]] QString licenseText(int index) const;
};
