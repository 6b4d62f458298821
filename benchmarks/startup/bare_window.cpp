// The yardstick for start-up: a bare Qt Quick Controls window (Material, like the program) with
// one label. Prints the wall-clock time of its first frame and quits.
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextStream>
#include <utility>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The renderer the program picks on a machine without a graphics card.
    const bool chosen = qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
                        qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
    if (!chosen && QDir(QStringLiteral("/dev/dri"))
                       .entryList({QStringLiteral("renderD*")}, QDir::System)
                       .isEmpty())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        ApplicationWindow {
            width: 1100; height: 760; visible: true
            title: "bare"
            Label { anchors.centerIn: parent; text: "Hello" }
        }
    )");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    // frameSwapped comes queued from the render thread: several may be waiting.
    bool reported = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&reported] {
        if (std::exchange(reported, true))
            return;
        QTextStream(stdout) << "first frame at epoch ms " << QDateTime::currentMSecsSinceEpoch()
                            << Qt::endl;
        QCoreApplication::quit();
    });
    return QGuiApplication::exec();
}
