/*
 * Serves the about box from a fixed table compiled into the program. components() gives QML the
 * names and licences in table order, and licenseText() takes a position in that same order to find
 * the bundled text. The texts are read from the program's resources at each call and not kept.
 */
#include "about_box.h"

#include <QFile>
#include <QLoggingCategory>
#include <QVariantMap>
#include <array>

Q_LOGGING_CATEGORY(lcAbout, "domivo.pages.about")

namespace {

// Rows fill these fields by position, so reordering the fields means reordering every row of the
// table.
struct Component
{
    const char* name;
    const char* license;
    const char* file; // under the module's licenses/ folder
};

// Linked: Qt and QtKeychain (shared libraries), nlohmann/json (compiled in); shipped: the icon
// font, a resource of the program. The pictures are the program's own.
constexpr std::array kComponents{
    Component{"Qt 6", "GNU Lesser General Public License v3.0 (LGPL-3.0)", "qt-LGPL-3.0.txt"},
    Component{"QtKeychain", "BSD 2-Clause License", "qtkeychain-BSD-2-Clause.txt"},
    Component{"JSON for Modern C++ (nlohmann/json)", "MIT License", "nlohmann-json-MIT.txt"},
    Component{"Material Icons font", "Apache License 2.0", "material-icons-Apache-2.0.txt"},
};

} // namespace

AboutBoxInfo::AboutBoxInfo(QObject* parent)
    : QObject(parent)
{}

QString AboutBoxInfo::legalNotice() const
{
    return QStringLiteral("© 2025 Domivo. Licensed to you as is, without warranty.");
}

QVariantList AboutBoxInfo::components() const
{
    QVariantList list;
    // The file name stays out of the entry: QML refers to a text by its row number, so the list
    // must keep the table's order.
    for (const Component& c : kComponents)
        list.append(QVariantMap{{QStringLiteral("name"), QString::fromUtf8(c.name)},
                                {QStringLiteral("license"), QString::fromUtf8(c.license)}});
    return list;
}

QString AboutBoxInfo::licenseText(int index) const
{
    // Checked while still signed: cast to size_t, -1 would become a huge index.
    if (index < 0 || index >= static_cast<int>(kComponents.size()))
        return {};
    QFile file(QStringLiteral(":/qt/qml/Domivo/licenses/") +
               QLatin1String(kComponents[static_cast<size_t>(index)].file));
    // A missing file gives the same empty text as a bad index; only the log tells them apart.
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcAbout) << "licence text missing:" << file.fileName();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}
