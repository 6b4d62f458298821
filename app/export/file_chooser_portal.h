#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The desktop's own save and open dialogs through the desktop portal
// (org.freedesktop.portal.FileChooser on the session bus), for desktops whose Qt has no platform
// theme with a file dialog: GNOME without Qt's GTK theme, for one. The portal shows its dialog (and
// asks before replacing a file itself) and answers with the chosen file, or that the person
// cancelled.
class FileChooserPortal : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.FileChooser";

    explicit FileChooserPortal(QObject* parent = nullptr);
    FileChooserPortal(QDBusConnection bus, QObject* parent);

    // Asks the portal for a file to save to, named `name` in `folder`, showing `title`. False
    // when there is no portal on the bus (nothing asked, nothing will be signalled); otherwise
    // exactly one of chosen, cancelled or failed follows.
    Q_INVOKABLE bool saveFile(const QString& title, const QUrl& folder, const QString& name);
    // Asks for an existing file to open, starting in `folder`; the same answers follow.
    Q_INVOKABLE bool openFile(const QString& title, const QUrl& folder);

signals:
    void chosen(const QUrl& file);
    void cancelled();
    // The portal could not show its dialog (no file chooser behind it, an error): the caller
    // offers its own.
    void failed();

private slots:
    void onResponse(uint response, const QVariantMap& results);

private:
    // Sends one FileChooser request (SaveFile, OpenFile) with the options of that method.
    bool ask(const QString& method, const QString& title, QVariantMap options, const QUrl& folder);
    void finish();

    QDBusConnection m_bus;
    QString m_request; // the object path of the request being answered
};
