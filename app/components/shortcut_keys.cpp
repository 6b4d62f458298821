/*
 * Resolves the key bindings once, at construction, and keeps them as portable texts. The Shortcut
 * items get these texts unchanged, while the help list converts the same texts to the platform's
 * notation when it is read.
 */
#include "shortcut_keys.h"

namespace {

// Portable text does not depend on platform or language, so native() can parse it back into the
// same sequence.
QStringList portable(const QList<QKeySequence>& sequences)
{
    QStringList texts;
    for (const QKeySequence& s : sequences)
        texts << s.toString(QKeySequence::PortableText);
    return texts;
}

// Several bindings of one action become one text, joined with commas; an action without bindings
// gives an empty text.
QString native(const QStringList& sequences)
{
    QStringList texts;
    for (const QString& s : sequences)
        texts << QKeySequence::fromString(s, QKeySequence::PortableText)
                     .toString(QKeySequence::NativeText);
    return texts.join(QStringLiteral(", "));
}

} // namespace

ShortcutKeys::ShortcutKeys(QObject* parent)
    : QObject(parent)
    , m_find(portable(bindings(QKeySequence::Find)))
    , m_add(portable(bindings(QKeySequence::New)))
    , m_refresh(portable(bindings(QKeySequence::Refresh, {QKeySequence(Qt::CTRL | Qt::Key_R)})))
    , m_back(portable(bindings(QKeySequence::Back)))
    , m_preferences(
          portable(bindings(QKeySequence::Preferences, {QKeySequence(Qt::CTRL | Qt::Key_Comma)})))
    // No platform binding means "who needs attention"; A for attention, with Shift so that
    // Ctrl+A keeps selecting all in text fields.
    , m_attention(portable({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)}))
    , m_quit(portable(bindings(QKeySequence::Quit, {QKeySequence(Qt::CTRL | Qt::Key_Q)})))
    , m_help(portable(bindings(QKeySequence::HelpContents, {QKeySequence(Qt::Key_F1)})))
{}

// The platform's bindings keep their order and come first. With F5 from the platform and Ctrl+R as
// extra the result is F5, Ctrl+R; if the platform already lists Ctrl+R, it is not added again and
// the help list does not name it twice.
QList<QKeySequence> ShortcutKeys::bindings(QKeySequence::StandardKey key,
                                           const QList<QKeySequence>& extra)
{
    QList<QKeySequence> all = QKeySequence::keyBindings(key);
    for (const QKeySequence& s : extra)
        if (!all.contains(s))
            all << s;
    return all;
}

QVariantList ShortcutKeys::helpRows() const
{
    // Escape goes back too, outside text fields: the Back shortcut's own bindings do not say so.
    const QString escape = QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText);
    const auto row = [](const QString& action, const QString& keys) {
        return QVariantMap{{QStringLiteral("action"), action}, {QStringLiteral("keys"), keys}};
    };
    // Nothing derives these rows from the members: a new shortcut needs its own row here to appear
    // in the help.
    return {
        row(QStringLiteral("Search"), native(m_find)),
        row(QStringLiteral("Add a property or a lessee"), native(m_add)),
        row(QStringLiteral("Reload"), native(m_refresh)),
        row(QStringLiteral("Go back"), native(m_back) + QStringLiteral(", ") + escape),
        row(QStringLiteral("Settings"), native(m_preferences)),
        row(QStringLiteral("Who needs attention (home page)"), native(m_attention)),
        row(QStringLiteral("Keyboard shortcuts"), native(m_help)),
        row(QStringLiteral("Quit"), native(m_quit)),
    };
}
