#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A page another process asks the program to open: from a reminder's click, or handed over by a
// second launch. One record for the three forms it travels in (a notification payload, the
// command line, the single-instance call), so they cannot drift apart.
struct OpenTarget
{
    enum class Kind { Home, Property };
    Kind kind = Kind::Home;
    QString propertyId; // Kind::Property only

    static constexpr auto kHomeOption = "--open-home";
    static constexpr auto kPropertyOption = "--open-property";

    [[nodiscard]] static OpenTarget home() { return {}; }
    [[nodiscard]] static OpenTarget property(QString id) { return {Kind::Property, std::move(id)}; }

    // "home" or "property:<id>": never "update", so a reminder's click cannot be mistaken for
    // the account notification's.
    [[nodiscard]] QString toPayload() const;
    // Anything else (another payload, an id that is not one) is no target.
    [[nodiscard]] static std::optional<OpenTarget> fromPayload(const QString& payload);
    // The arguments that hand it to the program.
    [[nodiscard]] QStringList toArguments() const;

    // Property ids come from the server and come back from other processes: accepted only as a
    // short run of letters, digits, '-' and '_',
    // not starting with '-'.
    [[nodiscard]] static bool isValidPropertyId(const QString& id);

    friend bool operator==(const OpenTarget&, const OpenTarget&) = default;
};
