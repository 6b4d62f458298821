#pragma once

#include <QKeySequence>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The program's keyboard shortcuts in one table: the platform's standard bindings where Qt has
// one, our additions where it has none (Preferences on Linux) or where landlords expect a second
// key (Ctrl+R beside F5). The shortcuts and the list that F1 shows both read it, so they cannot
// disagree.
class ShortcutKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Key sequences as Shortcut.sequences takes them (a list of portable texts).
    Q_PROPERTY(QVariantList find READ findSequences CONSTANT)
    Q_PROPERTY(QVariantList add READ addSequences CONSTANT)
    Q_PROPERTY(QVariantList refresh READ refreshSequences CONSTANT)
    Q_PROPERTY(QVariantList back READ backSequences CONSTANT)
    Q_PROPERTY(QVariantList preferences READ preferencesSequences CONSTANT)
    Q_PROPERTY(QVariantList attention READ attentionSequences CONSTANT)
    Q_PROPERTY(QVariantList quit READ quitSequences CONSTANT)
    Q_PROPERTY(QVariantList help READ helpSequences CONSTANT)
    // What the F1 list shows: {action, keys}, the keys as the platform writes them.
    Q_PROPERTY(QVariantList helpRows READ helpRows CONSTANT)

public:
    explicit ShortcutKeys(QObject* parent = nullptr);

    [[nodiscard]] QStringList find() const { return m_find; }
    [[nodiscard]] QStringList add() const { return m_add; }
    [[nodiscard]] QStringList refresh() const { return m_refresh; }
    [[nodiscard]] QStringList back() const { return m_back; }
    [[nodiscard]] QStringList preferences() const { return m_preferences; }
    [[nodiscard]] QStringList attention() const { return m_attention; }
    [[nodiscard]] QStringList quit() const { return m_quit; }
    [[nodiscard]] QStringList help() const { return m_help; }
    [[nodiscard]] QVariantList helpRows() const;
    [[nodiscard]] QVariantList findSequences() const { return asVariants(m_find); }
    [[nodiscard]] QVariantList addSequences() const { return asVariants(m_add); }
    [[nodiscard]] QVariantList refreshSequences() const { return asVariants(m_refresh); }
    [[nodiscard]] QVariantList backSequences() const { return asVariants(m_back); }
    [[nodiscard]] QVariantList preferencesSequences() const { return asVariants(m_preferences); }
    [[nodiscard]] QVariantList attentionSequences() const { return asVariants(m_attention); }
    [[nodiscard]] QVariantList quitSequences() const { return asVariants(m_quit); }
    [[nodiscard]] QVariantList helpSequences() const { return asVariants(m_help); }

    // The platform's bindings for `key`, then `extra` where not already among them.
    [[nodiscard]] static QList<QKeySequence> bindings(QKeySequence::StandardKey key,
                                                      const QList<QKeySequence>& extra = {});

private:
    [[nodiscard]] static QVariantList asVariants(const QStringList& texts)
    {
        return {texts.cbegin(), texts.cend()};
    }

    QStringList m_find;
    QStringList m_add;
    QStringList m_refresh;
    QStringList m_back;
    QStringList m_preferences;
    QStringList m_attention;
    QStringList m_quit;
    QStringList m_help;
};
